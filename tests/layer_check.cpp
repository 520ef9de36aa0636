// The layers' link check: a program of nothing, linked with one layer's library whole and only the
// layers below it. A call from that layer into one above it leaves a name undefined, and the
// program does not link.
int main() { return 0; }
