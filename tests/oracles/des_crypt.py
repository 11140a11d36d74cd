# The system's DES crypt (libcrypt.so.1) for each "key salt" argument pair;
# a salt character outside ./0-9A-Za-z is first mapped as c - 46 (c < 58),
# c - 53 (c <= 90) or c - 59, low six bits, and the two characters given
# are written in front; a salt shorter than two characters is padded with
# ".".
import ctypes, os, sys
lib = ctypes.CDLL("libcrypt.so.1")
lib.crypt.restype = ctypes.c_char_p
lib.crypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
ALPHABET = b"./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
def mapped(c):
    n = c - 46 if c < 58 else c - 53 if c <= 90 else c - 59
    return ALPHABET[n & 63]
args = [os.fsencode(a) for a in sys.argv[1:]]
for key, salt in zip(args[0::2], args[1::2]):
    salt = (salt + b"..")[:2] if len(salt) < 2 else salt[:2]
    hashed = lib.crypt(key, bytes(mapped(c) for c in salt))
    sys.stdout.buffer.write(salt + hashed[2:] + b"\n")
