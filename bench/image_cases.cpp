#include "image_cases.h"

namespace bench {

const std::vector<Pair>& Pairs() {
    // pixman's x8r8g8b8 stands where our fourth byte is written as zero, a8r8g8b8 where it
    // is carried over; an 8-bit source is pixman's c8 with the image's own colour table.
    static const std::vector<Pair> pairs = {
        {"32<-32", 32, 32, 0, PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8, true, 0},
        {"32<-24", 32, 24, 0, PIXMAN_x8r8g8b8, PIXMAN_r8g8b8, false, 1},
        {"32<-8", 32, 8, 0, PIXMAN_a8r8g8b8, PIXMAN_c8, false, 2},
        {"24<-32", 24, 32, 0, PIXMAN_r8g8b8, PIXMAN_x8r8g8b8, false, 1},
        {"24<-24", 24, 24, 0, PIXMAN_r8g8b8, PIXMAN_r8g8b8, true, 0},
        {"24<-8", 24, 8, 0, PIXMAN_r8g8b8, PIXMAN_c8, false, 1},
        {"16<-16 565", 16, 16, 6, PIXMAN_r5g6b5, PIXMAN_r5g6b5, true, 0},
        {"16<-16 555", 16, 16, 5, PIXMAN_x1r5g5b5, PIXMAN_x1r5g5b5, true, 0},
        {"16<-8 565", 16, 8, 6, PIXMAN_r5g6b5, PIXMAN_c8, false, 1},
        {"16<-8 555", 16, 8, 5, PIXMAN_x1r5g5b5, PIXMAN_c8, false, 1},
        {"8<-8", 8, 8, 0, PIXMAN_c8, PIXMAN_c8, true, 0},
    };
    return pairs;
}

const std::vector<Size>& Sizes() {
    static const std::vector<Size> sizes = {{640, 480}, {800, 600}};
    return sizes;
}

}  // namespace bench
