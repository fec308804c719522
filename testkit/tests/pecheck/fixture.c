/* A DLL whose export table the binary check must read exactly. */
int Named(void) { return 1; }
int Other(void) { return 2; }
int Hidden(void) { return 3; }
