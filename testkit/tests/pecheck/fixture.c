/* A DLL whose export table the binary check must read exactly. */
int Named(void) { return 1; }
int Other(void) { return 2; }
int Hidden(void) { return 3; }
/* Exported under its stdcall decoration, as a JNI entry must be. */
int __stdcall Decorated(int a, int b) { return a + b; }
