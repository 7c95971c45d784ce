/* Preloaded into a program by bench/sdl/frontend.py: at exit, writes the shared objects the
   process has mapped (from /proc/self/maps, each path once, this helper left out) to the file
   named by $LASTLINE_MAPS_OUT, one path a line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void WriteMaps(void) __attribute__((destructor));

static void WriteMaps(void) {
    const char* out = getenv("LASTLINE_MAPS_OUT");
    if (!out || !*out) return;
    FILE* in = fopen("/proc/self/maps", "r");
    FILE* o = fopen(out, "w");
    if (!in || !o) {
        if (in) fclose(in);
        if (o) fclose(o);
        return;
    }
    char line[4096], last[4096] = "";
    while (fgets(line, sizeof line, in)) {
        char* path = strchr(line, '/');
        if (!path) continue;
        path[strcspn(path, "\n")] = 0;
        if (!strstr(path, ".so") || strstr(path, "bench_maps_at_exit") || strcmp(path, last) == 0) continue;
        fprintf(o, "%s\n", path);
        strncpy(last, path, sizeof last - 1);
    }
    fclose(in);
    fclose(o);
}
