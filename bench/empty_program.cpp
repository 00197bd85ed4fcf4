// The least a program started from a shell must do: the dynamic loader, libc and nothing else.
// The floor of the commands that answer at once (--version, --help, --list).
int main() {
    return 0;
}
