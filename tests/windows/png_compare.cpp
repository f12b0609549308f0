// laneguard_png_compare A.png B.png [MAX_SHARE]: compares two pictures of the same size pixel by
// pixel and prints the share of pixels that differ at all, the share that differ by more than 8
// in a channel, and the largest channel difference. Exit status 0 when the share of pixels
// differing by more than 8 is at most MAX_SHARE (a fraction, default 0), 1 when it is more or
// the sizes differ, 2 when a picture cannot be read.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

SDL_Surface* Load(const char* path) {
    SDL_Surface* raw = IMG_Load(path);
    if (raw == nullptr) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: laneguard_png_compare A.png B.png [MAX_SHARE]\n");
        return 2;
    }
    char* end = nullptr;
    const double maxShare = argc == 4 ? std::strtod(argv[3], &end) : 0.0;
    if (argc == 4 && (end == argv[3] || *end != '\0' || maxShare < 0.0 || maxShare > 1.0)) {
        std::fprintf(stderr, "laneguard_png_compare: MAX_SHARE must be a fraction from 0 to 1\n");
        return 2;
    }
    SDL_Surface* a = Load(argv[1]);
    SDL_Surface* b = Load(argv[2]);
    int status = 0;
    if (a == nullptr || b == nullptr) {
        std::fprintf(stderr, "laneguard_png_compare: cannot read %s\n", a == nullptr ? argv[1] : argv[2]);
        status = 2;
    } else if (a->w != b->w || a->h != b->h) {
        std::printf("sizes differ: %dx%d and %dx%d\n", a->w, a->h, b->w, b->h);
        status = 1;
    } else {
        long differ = 0, beyond = 0;
        int largest = 0;
        for (int y = 0; y < a->h; ++y) {
            const auto* ra = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
            const auto* rb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
            for (int x = 0; x < a->w; ++x) {
                int most = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const int d =
                        std::abs(static_cast<int>((ra[x] >> shift) & 0xFF) - static_cast<int>((rb[x] >> shift) & 0xFF));
                    most = d > most ? d : most;
                }
                if (most > 0) ++differ;
                if (most > 8) ++beyond;
                largest = most > largest ? most : largest;
            }
        }
        const double pixels = static_cast<double>(a->w) * a->h;
        std::printf("%dx%d: %.3f %% of pixels differ, %.3f %% by more than 8, largest channel difference %d\n", a->w,
                    a->h, 100.0 * differ / pixels, 100.0 * beyond / pixels, largest);
        status = beyond / pixels <= maxShare ? 0 : 1;
    }
    if (a != nullptr) SDL_FreeSurface(a);
    if (b != nullptr) SDL_FreeSurface(b);
    return status;
}
