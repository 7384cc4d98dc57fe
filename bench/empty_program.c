/* The floor a whole run is measured against: a process that does nothing. */
int main(void) { return 0; }
