#pragma once

namespace korvane::ImageFit {

// The arithmetic of fitting a picture into a box, on plain integers, so that
// the raw decoding helper (which links no Qt library) picks previews by the
// same sizes as the rest of the image library.
struct TSides
{
    int Width = 0;
    int Height = 0;
};

inline bool IsEmpty(TSides s)
{
    return s.Width <= 0 || s.Height <= 0;
}

inline TSides Transposed(TSides s)
{
    return {s.Height, s.Width};
}

// Orientations 5 to 8 (EXIF numbering) swap width and height.
inline bool SwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The picture fitted into the box with its proportions kept; a picture that
// already fits keeps its size. Integer steps as in the thumbnail boxes: the
// long side takes the box, the other is cut down.
inline TSides Fit(TSides picture, TSides box)
{
    if (IsEmpty(picture) || IsEmpty(box))
        return picture;
    if (picture.Width <= box.Width && picture.Height <= box.Height)
        return picture;
    const long long bw = box.Width, bh = box.Height, w = picture.Width, h = picture.Height;
    int fw, fh;
    if (double(bh) / double(bw) > double(h) / double(w)) {
        fw = int(bw);
        fh = int(double(bw * h) / double(w));
    } else {
        fh = int(bh);
        fw = int(double(bh * w) / double(h));
    }
    return {fw > 1 ? fw : 1, fh > 1 ? fh : 1};
}

// The stored-orientation size a reduced decode must still reach so that the
// upright picture, fitted into the box, loses nothing. An empty box asks for
// the full image.
inline TSides NeededStored(TSides stored, int orientation, TSides box)
{
    if (IsEmpty(box))
        return stored;
    const bool swap = SwapsSides(orientation);
    const TSides fitted = Fit(swap ? Transposed(stored) : stored, box);
    return swap ? Transposed(fitted) : fitted;
}

} // namespace korvane::ImageFit
