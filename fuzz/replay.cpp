// SPDX-License-Identifier: MIT
// Runs a fuzzer's entry point over every file of the given folders (or the
// given files): the committed corpus as a plain regression test, in any
// build, with or without libFuzzer.
#include <dirent.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

int run_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    size_t ran = 0;
    int errors = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 1;
        }
        if (!S_ISDIR(st.st_mode)) {
            errors += run_file(argv[i]);
            ++ran;
            continue;
        }
        DIR *dir = opendir(argv[i]);
        if (!dir)
            return 1;
        // readdir() says how it stopped only through errno: a folder it could
        // not list to the end is an error, not a shorter corpus.
        errno = 0;
        while (const dirent *e = readdir(dir)) {
            if (e->d_name[0] != '.') {
                errors += run_file(std::string(argv[i]) + "/" + e->d_name);
                ++ran;
            }
            errno = 0;
        }
        if (errno != 0) {
            fprintf(stderr, "cannot list %s: %s\n", argv[i], strerror(errno));
            return 1;
        }
        closedir(dir);
    }
    printf("replayed %zu inputs\n", ran);
    return errors || ran == 0 ? 1 : 0;
}
