// exec/unavailable_ops.cpp: the built-in functions that the system made for
// MS-DOS does not offer: processes, users and groups, signals between
// programs, sockets and the network databases, System V IPC, links, file
// locks and syscall. Scripts written for Unix still compile; when one of
// these runs, its operands have been evaluated and it stops with its fixed
// message, which carries the script position (no message ends in a line
// feed) and which an enclosing eval catches. readlink alone answers quietly,
// with undef.
#include "exec/exec.h"
#include "exec/ops.h"
#include "parser/parser.h"
#include "values/values.h"

namespace {

const char* message_of(Op op) {
  switch (op) {
    case Op::ALARM: return "Unsupported function alarm";
    case Op::FORK: return "Unsupported function fork";
    case Op::WAIT:
    case Op::WAITPID:
      return "Unsupported function wait";
    case Op::CHOWN: return "Unsupported function chown";
    case Op::KILL: return "Unsupported function kill";
    case Op::UMASK: return "Unsupported function umask";
    case Op::MSGGET:
    case Op::SHMGET:
    case Op::SEMGET:
    case Op::MSGCTL:
    case Op::SHMCTL:
    case Op::SEMCTL:
    case Op::MSGSND:
    case Op::MSGRCV:
    case Op::SEMOP:
    case Op::SHMREAD:
    case Op::SHMWRITE:
      return "System V IPC is not implemented on this machine";
    case Op::LINK: return "Unsupported function link";
    case Op::GETPPID: return "Unsupported function getppid";
    case Op::GETPGRP: return "The getpgrp() function is unimplemented on this machine";
    case Op::SETPGRP: return "The setpgrp() function is unimplemented on this machine";
    case Op::GETPRIORITY: return "The getpriority() function is unimplemented on this machine";
    case Op::SETPRIORITY: return "The setpriority() function is unimplemented on this machine";
    case Op::CHROOT: return "Unsupported function chroot";
    case Op::FLOCK: return "The flock() function is unimplemented on this machine";
    case Op::SYMLINK: return "Unsupported function symlink";
    case Op::SOCKET:
    case Op::BIND:
    case Op::CONNECT:
    case Op::LISTEN:
    case Op::ACCEPT:
    case Op::GHBYNAME:
    case Op::GHBYADDR:
    case Op::GHOSTENT:
    case Op::GNBYNAME:
    case Op::GNBYADDR:
    case Op::GNETENT:
    case Op::GPBYNAME:
    case Op::GPBYNUMBER:
    case Op::GPROTOENT:
    case Op::GSBYNAME:
    case Op::GSBYPORT:
    case Op::GSERVENT:
    case Op::SHOSTENT:
    case Op::SNETENT:
    case Op::SPROTOENT:
    case Op::SSERVENT:
    case Op::EHOSTENT:
    case Op::ENETENT:
    case Op::EPROTOENT:
    case Op::ESERVENT:
    case Op::SOCKPAIR:
    case Op::SHUTDOWN:
    case Op::GSOCKOPT:
    case Op::SSOCKOPT:
    case Op::GETSOCKNAME:
    case Op::GETPEERNAME:
      return "Unsupported socket function";
    case Op::SSELECT: return "select not implemented";
    case Op::GPWNAM:
    case Op::GPWUID:
    case Op::GPWENT:
    case Op::SPWENT:
    case Op::EPWENT:
      return "Unsupported password function";
    case Op::GGRNAM:
    case Op::GGRGID:
    case Op::GGRENT:
    case Op::SGRENT:
    case Op::EGRENT:
      return "Unsupported group function";
    case Op::GETLOGIN: return "Unsupported function getlogin";
    case Op::SYSCALL: return "syscall() unimplemented";
    case Op::PIPE: return "Unsupported function pipe";
    default:
      return nullptr;
  }
}

}  // namespace

Count do_unavailable(EvalFrame& f) {
  if (f.op == Op::READLINK) return exit_undefined(f);
  const char* message = message_of(f.op);
  if (!message) fatal_error("panic: %s is no unavailable function", op_name(f.op));
  fatal_error("%s", message);
}
