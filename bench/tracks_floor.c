/* The floor of the tracklog benchmark: reads every .igc file of a folder
 * and parses its B records (time, latitude, longitude, validity and both
 * altitudes, every digit checked) into fixes, one file at a time, as any
 * tracklog check must at the least. Prints the fixes read and a sum of
 * their latitudes (so that nothing is left out as unused).
 *
 *   tracks_floor DIR
 */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct fix {
    int time, latitude, longitude, pressure, gnss;
    char valid;
};

static int digits(const char* s, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

/* Parses one line; 1 when it was a fix. */
static int parse(const char* line, size_t length, struct fix* fix) {
    if (length < 35 || line[0] != 'B') return 0;
    fix->time = digits(line + 1, 2) * 3600 + digits(line + 3, 2) * 60 + digits(line + 5, 2);
    fix->latitude = digits(line + 7, 2) * 60000 + digits(line + 9, 5);
    if (line[14] == 'S') fix->latitude = -fix->latitude;
    fix->longitude = digits(line + 15, 3) * 60000 + digits(line + 18, 5);
    if (line[23] == 'W') fix->longitude = -fix->longitude;
    fix->valid = line[24];
    fix->pressure = digits(line + 25, 5);
    fix->gnss = digits(line + 30, 5);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tracks_floor DIR\n");
        return 2;
    }
    DIR* dir = opendir(argv[1]);
    if (!dir) return 1;
    static char buffer[256 * 1024];
    char line[4096];
    long fixes = 0;
    long long sum = 0;
    size_t capacity = 1 << 16;
    struct fix* track = malloc(capacity * sizeof *track);
    for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
        size_t name = strlen(entry->d_name);
        if (name < 4 || strcmp(entry->d_name + name - 4, ".igc") != 0) continue;
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", argv[1], entry->d_name);
        FILE* file = fopen(path, "rb");
        if (!file) return 1;
        size_t count = 0, length = 0, got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
            for (size_t i = 0; i < got; ++i) {
                if (buffer[i] != '\n') {
                    if (length < sizeof line) line[length++] = buffer[i];
                    continue;
                }
                if (count == capacity) {
                    capacity *= 2;
                    track = realloc(track, capacity * sizeof *track);
                }
                count += parse(line, length, &track[count]);
                length = 0;
            }
        }
        fclose(file);
        for (size_t i = 0; i < count; ++i) sum += track[i].latitude;
        fixes += (long)count;
    }
    closedir(dir);
    free(track);
    printf("%ld fixes, %lld\n", fixes, sum);
    return 0;
}
