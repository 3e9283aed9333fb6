// Exits with 3 so the test can see a failure come through Wine.
int main() { return 3; }
