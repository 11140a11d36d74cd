# T1: print the lines that contain the word "harbour".
/harbour/
