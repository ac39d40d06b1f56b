// Program entry point (the start-up sequence lands here with the engine core).
int main() { return 0; }
