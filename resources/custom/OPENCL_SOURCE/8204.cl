// The OpenCL kernels of the demosaicing filter, built as program 0 of the
// OpenCL context. Images are float rows (the raw mosaic: one float a pixel;
// colour: float4 r, g, b, a a pixel), width x height, row after row. The
// mosaic pattern names the colour of the top-left 2 x 2 block: 0 RGGB,
// 1 GRBG, 2 GBRG, 3 BGGR. Colour 0 red, 1 green, 2 blue.

inline int ColourAt(int x, int y, int pattern) {
    const int k = ((y & 1) << 1) | (x & 1);
    const int table[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    return table[pattern & 3][k];
}

inline int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

inline float RawAt(__global const float* raw, int x, int y, int w, int h) {
    return raw[Clamp(y, h - 1) * w + Clamp(x, w - 1)];
}

inline float4 At(__global const float4* rgb, int x, int y, int w, int h) {
    return rgb[Clamp(y, h - 1) * w + Clamp(x, w - 1)];
}

inline float Channel(float4 p, int c) { return c == 0 ? p.x : (c == 1 ? p.y : p.z); }

inline float4 WithChannel(float4 p, int c, float v) {
    if (c == 0) p.x = v;
    else if (c == 1) p.y = v;
    else p.z = v;
    return p;
}

// Green everywhere (the mean of the four neighbours at red and blue sites)
// and the site's own colour from the mosaic; alpha 1.
__kernel void InterpolateGreen(__global const float* raw, __global float4* rgb, int w, int h, int pattern) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h) return;
    const int c = ColourAt(x, y, pattern);
    const float v = raw[y * w + x];
    float4 p = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    p = WithChannel(p, c, v);
    if (c != 1)
        p.y = 0.25f * (RawAt(raw, x - 1, y, w, h) + RawAt(raw, x + 1, y, w, h) + RawAt(raw, x, y - 1, w, h) +
                       RawAt(raw, x, y + 1, w, h));
    rgb[y * w + x] = p;
}

// Red at blue sites and blue at red sites: green plus the mean difference
// (colour - green) of the four diagonal neighbours.
__kernel void InterpolateInterpolateRedAtBlueBlueAtRed(__global float4* rgb, int w, int h, int pattern) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h) return;
    const int c = ColourAt(x, y, pattern);
    if (c == 1) return;
    const int other = 2 - c;
    float4 p = rgb[y * w + x];
    float d = 0.0f;
    for (int dy = -1; dy <= 1; dy += 2)
        for (int dx = -1; dx <= 1; dx += 2) {
            const float4 q = At(rgb, x + dx, y + dy, w, h);
            d += Channel(q, other) - q.y;
        }
    rgb[y * w + x] = WithChannel(p, other, p.y + 0.25f * d);
}

// Red and blue at green sites: green plus the mean difference of the two
// neighbours (left and right, or above and below) that carry the colour.
__kernel void InterpolateRedAndBlueAtGreen(__global float4* rgb, int w, int h, int pattern) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h || ColourAt(x, y, pattern) != 1) return;
    float4 p = rgb[y * w + x];
    const int across = ColourAt(x + 1, y, pattern);
    const float4 l = At(rgb, x - 1, y, w, h), r = At(rgb, x + 1, y, w, h);
    const float4 u = At(rgb, x, y - 1, w, h), d = At(rgb, x, y + 1, w, h);
    const float dh = 0.5f * (Channel(l, across) - l.y + Channel(r, across) - r.y);
    const int down = 2 - across;
    const float dv = 0.5f * (Channel(u, down) - u.y + Channel(d, down) - d.y);
    p = WithChannel(p, across, p.y + dh);
    p = WithChannel(p, down, p.y + dv);
    rgb[y * w + x] = p;
}

// Green at red and blue sites again, from the site's colour less the mean
// difference (colour - green) of its four neighbours.
__kernel void EnhanceGreen(__global float4* rgb, int w, int h, int pattern) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h) return;
    const int c = ColourAt(x, y, pattern);
    if (c == 1) return;
    float4 p = rgb[y * w + x];
    const float4 n[4] = {At(rgb, x - 1, y, w, h), At(rgb, x + 1, y, w, h), At(rgb, x, y - 1, w, h),
                         At(rgb, x, y + 1, w, h)};
    float d = 0.0f;
    for (int i = 0; i < 4; ++i) d += Channel(n[i], c) - n[i].y;
    p.y = Channel(p, c) - 0.25f * d;
    rgb[y * w + x] = p;
}

inline float Median9(float* v) {
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 9; ++j)
            if (v[j] < v[i]) {
                const float t = v[i];
                v[i] = v[j];
                v[j] = t;
            }
    return v[4];
}

// The 3 x 3 median of the colour differences red - green and blue - green,
// put back on the pixel's green.
__kernel void Median(__global const float4* in, __global float4* out, int w, int h) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h) return;
    float dr[9], db[9];
    int k = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx, ++k) {
            const float4 q = At(in, x + dx, y + dy, w, h);
            dr[k] = q.x - q.y;
            db[k] = q.z - q.y;
        }
    float4 p = in[y * w + x];
    p.x = p.y + Median9(dr);
    p.z = p.y + Median9(db);
    out[y * w + x] = p;
}

// Each channel times its gain, limited to 0 .. 1.
__kernel void ColorBalance(__global float4* rgb, int w, int h, float4 gains) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h) return;
    float4 p = rgb[y * w + x] * (float4)(gains.x, gains.y, gains.z, 1.0f);
    rgb[y * w + x] = clamp(p, 0.0f, 1.0f);
}

// Within `border` pixels of the edge: every colour as the mean of the mosaic
// samples of that colour in the 3 x 3 block (edges clamped).
__kernel void InterpolateBorder(__global const float* raw, __global float4* rgb, int w, int h, int pattern,
                                int border) {
    const int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h) return;
    if (x >= border && y >= border && x < w - border && y < h - border) return;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int count[3] = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int sx = Clamp(x + dx, w - 1), sy = Clamp(y + dy, h - 1);
            const int c = ColourAt(sx, sy, pattern);
            sum[c] += raw[sy * w + sx];
            count[c] += 1;
        }
    float4 p = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    for (int c = 0; c < 3; ++c) p = WithChannel(p, c, count[c] ? sum[c] / (float)count[c] : 0.0f);
    rgb[y * w + x] = p;
}
