// The tolvex program. The application shell is not here yet: this starts the
// layers that exist, reports them on one line, and exits.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::string present = "platform/system";
#ifdef TOLVEX_HAVE_PLATFORM_PAR
    present += ", platform/par";
#endif
    std::printf("tolvex: present: %s; the application window is not built yet\n", present.c_str());
    return 0;
}
