/*
 * Turns .cube and .3dl look texts into LookTable lattices on a 0..255 scale. Both parsers walk the
 * text with forEachLine, split each line with words and read values with number, and every refusal
 * returns the same error through invalid(). A .cube file with a 1D shaper or a domain other than
 * 0..1 goes through bake into a kBakedLookSize lattice. A .3dl file's rows are reordered from
 * blue-fastest into the lattice's red-fastest order and divided by the output depth.
 */
#include "imaging/look_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace tc {
namespace {

Error invalid()
{
    return Error{kInvalidLookFile};
}

// The trimmed lines of a text, without empty ones and comments.
template <class Fn>
void forEachLine(QByteArrayView text, Fn fn)
{
    // The last segment, even an empty one after a final newline, is visited once before the loop
    // stops. A false return from fn ends the walk, which the parsers use to stop at the first bad
    // line.
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start).trimmed();
        start = end + 1;
        if (!line.isEmpty() && line.front() != '#' && !fn(line))
            return;
        if (end == text.size())
            break;
    }
}

std::vector<QByteArrayView> words(QByteArrayView line)
{
    std::vector<QByteArrayView> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const qsizetype from = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > from)
            out.push_back(line.sliced(from, i - from));
    }
    return out;
}

// from_chars takes no leading '+', so it is stripped first. The whole word must be consumed, so
// "1.5x" gives nothing. Words such as "inf" still parse, which is why callers check isfinite.
std::optional<double> number(QByteArrayView word)
{
    if (!word.empty() && word.front() == '+')
        word = word.sliced(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return v;
}

struct Domain {
    std::array<double, 3> min{0, 0, 0}, max{1, 1, 1};
    bool isUnit() const { return min == std::array<double, 3>{0, 0, 0} && max == std::array<double, 3>{1, 1, 1}; }
    bool valid() const
    {
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(min[c]) || !std::isfinite(max[c]) || !(max[c] > min[c]))
                return false;
        return true;
    }
    // Clamped into 0..1 per channel: with min 0 and max 2, the value 1 becomes 0.5 and the value 3
    // becomes 1.
    double toUnit(double v, int c) const { return std::clamp((v - min[c]) / (max[c] - min[c]), 0.0, 1.0); }
};

// A 1D table per channel over its domain, linear between entries.
struct Shaper {
    std::vector<std::array<double, 3>> points;
    Domain domain;
    // With 4 entries and v at the middle of the domain, f is 1.5, which gives the halfway point
    // between entries 1 and 2. At the top of the domain f is 3, and both indices stay on the last
    // entry.
    double at(double v, int c) const
    {
        const double f = domain.toUnit(v, c) * double(points.size() - 1);
        const size_t i0 = std::min(points.size() - 1, size_t(f));
        const size_t i1 = std::min(points.size() - 1, i0 + 1);
        const double d = f - double(i0);
        return points[i0][c] + (points[i1][c] - points[i0][c]) * d;
    }
};

// Lattice points start as 0..1 coordinates with red fastest and pass through the shaper per
// channel. With a table they are then mapped through the 3D domain onto 0..255 for sampleLook;
// without one, the shaper's output times 255 is the colour itself.
LookTable bake(const std::optional<Shaper>& shaper, const LookTable* table, const Domain& domain)
{
    const int n = kBakedLookSize;
    LookTable out;
    out.size = n;
    out.data.reserve(size_t(n) * n * n * 3);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                std::array<double, 3> v{double(r) / (n - 1), double(g) / (n - 1), double(b) / (n - 1)};
                if (shaper)
                    for (int c = 0; c < 3; ++c)
                        v[size_t(c)] = shaper->at(v[size_t(c)], c);
                if (table) {
                    const auto s = sampleLook(*table, float(domain.toUnit(v[0], 0) * 255), float(domain.toUnit(v[1], 1) * 255),
                                              float(domain.toUnit(v[2], 2) * 255));
                    out.data.insert(out.data.end(), s.begin(), s.end());
                } else {
                    for (double c : v)
                        out.data.push_back(float(c * 255));
                }
            }
    return out;
}

} // namespace

// Rows whose first word is a number are colours: the first LUT_1D_SIZE of them form the shaper and
// the rest the 3D table. DOMAIN_MIN/MAX also set the 1D domain until a LUT_1D_INPUT_RANGE line is
// seen, and an *_INPUT_RANGE line gives one low and high value for all three channels.
Result<LookTable> parseCubeLook(QByteArrayView text)
{
    int size3 = 0, size1 = 0;
    Domain domain3, domain1;
    bool domain1Set = false;
    std::vector<std::array<double, 3>> rows;
    bool ok = true;
    auto readTriple = [&](const std::vector<QByteArrayView>& w, size_t from, std::array<double, 3>& out) {
        if (w.size() < from + 3)
            return false;
        for (size_t i = 0; i < 3; ++i) {
            const auto v = number(w[from + i]);
            if (!v || !std::isfinite(*v))
                return false;
            out[i] = *v;
        }
        return true;
    };
    forEachLine(text, [&](QByteArrayView line) {
        const auto w = words(line);
        const QByteArrayView key = w.front();
        if (number(key)) {
            std::array<double, 3> c{};
            if (!readTriple(w, 0, c))
                return ok = false;
            rows.push_back(c);
            return true;
        }
        auto whole = [&](int& out) {
            const auto v = w.size() == 2 ? number(w[1]) : std::nullopt;
            if (!v || *v != std::floor(*v) || *v < 0 || *v > 65536)
                return ok = false;
            out = int(*v);
            return true;
        };
        auto range = [&](Domain& d) {
            std::array<double, 2> lohi{};
            for (size_t i = 0; i < 2; ++i) {
                const auto v = w.size() == 3 ? number(w[i + 1]) : std::nullopt;
                if (!v)
                    return ok = false;
                lohi[i] = *v;
            }
            d.min = {lohi[0], lohi[0], lohi[0]};
            d.max = {lohi[1], lohi[1], lohi[1]};
            return true;
        };
        if (key == "LUT_3D_SIZE")
            return whole(size3);
        if (key == "LUT_1D_SIZE")
            return whole(size1);
        if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
            std::array<double, 3> c{};
            if (!readTriple(w, 1, c))
                return ok = false;
            (key == "DOMAIN_MIN" ? domain3.min : domain3.max) = c;
            if (!domain1Set)
                (key == "DOMAIN_MIN" ? domain1.min : domain1.max) = c;
            return true;
        }
        if (key == "LUT_3D_INPUT_RANGE")
            return range(domain3);
        if (key == "LUT_1D_INPUT_RANGE") {
            domain1Set = true;
            return range(domain1);
        }
        return true; // TITLE and words of other tools
    });
    // At least one size is needed. A 3D size must lie in kMinLookSize..kMaxLookSize, a 1D size
    // must be at least 2, and both domains must pass valid().
    if (!ok || (size3 == 0 && size1 == 0) || (size3 != 0 && (size3 < kMinLookSize || size3 > kMaxLookSize)) ||
        (size1 != 0 && size1 < 2) || !domain3.valid() || !domain1.valid())
        return invalid();
    const size_t cube = size_t(size3) * size3 * size3;
    // The shaper's rows come first: LUT_1D_SIZE 4 with LUT_3D_SIZE 2 needs exactly 4 + 8 = 12
    // rows.
    if (rows.size() != size_t(size1) + cube)
        return invalid();

    std::optional<Shaper> shaper;
    if (size1) {
        shaper = Shaper{{rows.begin(), rows.begin() + size1}, domain1};
        rows.erase(rows.begin(), rows.begin() + size1);
    }
    LookTable table;
    if (size3) {
        table.size = size3;
        table.data.reserve(cube * 3);
        // Rows keep the file's order, red fastest like the lattice, and are multiplied by 255 so
        // that 0..1 outputs become 0..255.
        for (const auto& c : rows)
            for (double v : c)
                table.data.push_back(float(v * 255));
        if (!shaper && domain3.isUnit())
            return table;
    }
    return bake(shaper, size3 ? &table : nullptr, domain3);
}

Result<LookTable> parse3dlLook(QByteArrayView text)
{
    int size = 0;
    double outMax = 0;
    std::vector<std::array<double, 3>> rows;
    bool ok = true;
    forEachLine(text, [&](QByteArrayView line) {
        const auto w = words(line);
        if (w.front() == "Mesh") {
            const auto in = w.size() == 3 ? number(w[1]) : std::nullopt;
            const auto out = w.size() == 3 ? number(w[2]) : std::nullopt;
            if (!in || !out || *in < 1 || *in > 7 || *out < 1 || *out > 16 || *in != std::floor(*in) || *out != std::floor(*out))
                return ok = false;
            // Mesh 4 12 gives a 17-point lattice and an output depth of 4095.
            size = (1 << int(*in)) + 1;
            outMax = std::ldexp(1.0, int(*out)) - 1;
            return true;
        }
        if (!number(w.front()))
            return true; // "3DMESH", "LUT8", "gamma 1.0"
        std::vector<double> values;
        for (QByteArrayView word : w) {
            const auto v = number(word);
            if (!v || !std::isfinite(*v))
                return ok = false;
            values.push_back(*v);
        }
        if (values.size() == 3) {
            rows.push_back({values[0], values[1], values[2]});
            return true;
        }
        // The input lattice's points, before the table.
        if (values.size() > 3 && rows.empty() && size == 0) {
            size = int(values.size());
            return true;
        }
        // Any other count, such as two numbers or a second line of lattice points, refuses the
        // file.
        return ok = false;
    });
    if (!ok)
        return invalid();
    if (size == 0)
        size = int(std::lround(std::cbrt(double(rows.size()))));
    if (size < kMinLookSize || size > kMaxLookSize || rows.size() != size_t(size) * size * size)
        return invalid();
    if (outMax == 0) {
        double top = 0;
        for (const auto& c : rows)
            for (double v : c)
                top = std::max(top, v);
        // Picks the smallest depth at or above the largest value: a top value of 3800 gives 4095,
        // and one above 65535 refuses the file.
        for (double depth : {1023.0, 4095.0, 65535.0})
            if (outMax == 0 && top <= depth)
                outMax = depth;
        if (outMax == 0)
            return invalid();
    }
    LookTable t;
    t.size = size;
    t.data.resize(rows.size() * 3);
    // Rows run with blue fastest; the lattice has red fastest.
    size_t i = 0;
    for (int r = 0; r < size; ++r)
        for (int g = 0; g < size; ++g)
            for (int b = 0; b < size; ++b, ++i) {
                // Row i is (r, g, b) with b fastest and lands at the red-fastest offset. With size
                // 2, the second row, (0, 0, 1), goes to lattice point 4, float offset 12.
                float* out = t.data.data() + ((size_t(b) * size + g) * size + r) * 3;
                for (int c = 0; c < 3; ++c)
                    out[c] = float(rows[i][size_t(c)] / outMax * 255);
            }
    return t;
}

Result<LookTable> readLookFile(const QString& path)
{
    QFile f(path);
    // The reported size is checked before reading, and the read is capped one byte past the limit,
    // so a file holding more than it reported is still refused.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLookFileBytes)
        return invalid();
    const QByteArray bytes = f.read(kMaxLookFileBytes + 1);
    if (bytes.size() > kMaxLookFileBytes)
        return invalid();
    return path.endsWith(".3dl", Qt::CaseInsensitive) ? parse3dlLook(bytes) : parseCubeLook(bytes);
}

QString lookNameOf(const QString& fileName)
{
    // Only the last path part is kept and only the first matching ending is cut: "/a/My Look.CUBE"
    // becomes "My Look", and left(24) then keeps at most 24 characters.
    QString name = QFileInfo(fileName).fileName();
    for (const char* ending : {".cube", ".3dl"})
        if (name.endsWith(ending, Qt::CaseInsensitive)) {
            name.chop(qsizetype(strlen(ending)));
            break;
        }
    return name.left(24);
}

} // namespace tc
