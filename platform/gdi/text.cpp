// Fonts and text through pango. Face names of the system the program was
// written for map to installed families that measure alike, and hinting is
// fixed, so text metrics are the same on every machine with these fonts.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/saturate.h"
#include "platform/gdi/text.h"

using namespace qvplatform;
using namespace qvplatform::gdi;

namespace {

struct FaceMapping {
    const char16_t* face;
    const char* family;
};

// Compared without regard to case.
constexpr FaceMapping kFaces[] = {
    {u"Arial", "Liberation Sans"},
    {u"Arial Bold", "Liberation Sans"},
    {u"Helvetica", "Liberation Sans"},
    {u"MS Sans Serif", "Liberation Sans"},
    {u"Times New Roman", "Liberation Serif"},
    {u"Times", "Liberation Serif"},
    {u"Courier New", "Liberation Mono"},
    {u"Courier", "Liberation Mono"},
    {u"Consolas", "Liberation Mono"},
    {u"Lucida Console", "Liberation Mono"},
    {u"Terminal", "Liberation Mono"},
    {u"Fixedsys", "Liberation Mono"},
    {u"MS Shell Dlg", "DejaVu Sans"},
    {u"MS Shell Dlg 2", "DejaVu Sans"},
    {u"System", "DejaVu Sans"},
    {u"Tahoma", "DejaVu Sans"},
    {u"Segoe UI", "DejaVu Sans"},
    {u"Segoe UI Symbol", "DejaVu Sans"},
    {u"Microsoft Sans Serif", "DejaVu Sans"},
    {u"Symbol", "DejaVu Sans"},
    {u"Wingdings", "DejaVu Sans"},
};

enum class SymbolSet { None, Symbol, Wingdings };

struct ResolvedFont {
    std::string family;
    SymbolSet symbols = SymbolSet::None;
    double pixelSize = 0; // em size in device pixels
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool antialias = true;
    double angle = 0; // degrees, counter-clockwise
    bool fixedPitch = false;
};

PangoContext* Context()
{
    // One font map and context for all measuring and drawing: fixed hint
    // settings and resolution, independent of the desktop's settings.
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!map) map = pango_cairo_font_map_new();
        PangoContext* ctx = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(ctx, 96);
        pango_context_set_language(ctx, pango_language_from_string("en-us"));
        return ctx;
    }();
    return context;
}

std::mutex& TextLock()
{
    static std::mutex lock;
    return lock;
}

PangoFontDescription* Describe(const ResolvedFont& f, double size)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, f.family.c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(std::clamp(f.weight, 100, 1000)));
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Font heights come from stored records and may be anything; beyond this
    // size text is no longer text, and pango's sizes would overflow.
    constexpr double kLargestEm = 32767;
    pango_font_description_set_absolute_size(d, std::clamp(std::isfinite(size) ? size : 1.0, 1.0, kLargestEm) * PANGO_SCALE);
    return d;
}

// Advances come from stored records too; their sum saturates like every
// other device length.
int SumOfAdvances(const std::vector<int>& advances)
{
    int64_t sum = 0;
    for (int a : advances) sum += a;
    return SaturateToInt(static_cast<double>(sum));
}

// Ascent plus descent of a family per pixel of em size.
double CellPerEm(const ResolvedFont& f)
{
    PangoFontDescription* d = Describe(f, 1000);
    PangoFontMetrics* m = pango_context_get_metrics(Context(), d, nullptr);
    const double cell = (static_cast<double>(pango_font_metrics_get_ascent(m)) + pango_font_metrics_get_descent(m)) / PANGO_SCALE;
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    return cell > 0 ? cell / 1000 : 1.15;
}

int RoundedCell(const ResolvedFont& f, double size)
{
    PangoFontDescription* d = Describe(f, size);
    PangoFontMetrics* m = pango_context_get_metrics(Context(), d, nullptr);
    const double cell = (static_cast<double>(pango_font_metrics_get_ascent(m)) + pango_font_metrics_get_descent(m)) / PANGO_SCALE;
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    return static_cast<int>(std::lround(cell));
}

// The em size whose cell comes out at the height asked for: metrics are
// whole pixels, so the proportional size is corrected downwards in steps.
double SizeForCell(const ResolvedFont& f, double cell)
{
    static std::map<std::tuple<std::string, int, bool, long>, double> known;
    std::lock_guard guard(TextLock());
    const auto key = std::make_tuple(f.family, f.weight, f.italic, std::lround(cell * 64));
    if (auto it = known.find(key); it != known.end()) return it->second;
    double size = cell / CellPerEm(f);
    for (int i = 0; i < 16 && size > 1 && RoundedCell(f, size) > std::lround(cell); ++i) size -= 0.125;
    known[key] = size;
    return size;
}

ResolvedFont Resolve(const DcObject& dc, const LOGFONTW& lf)
{
    ResolvedFont f;
    const WStringView face = WideView(lf.lfFaceName);
    f.family = "DejaVu Sans";
    bool mapped = false;
    for (const FaceMapping& m : kFaces)
        if (EqualsIgnoreCase(face, m.face)) {
            f.family = m.family;
            mapped = true;
            break;
        }
    if (EqualsIgnoreCase(face, u"Symbol")) f.symbols = SymbolSet::Symbol;
    if (EqualsIgnoreCase(face, u"Wingdings")) f.symbols = SymbolSet::Wingdings;
    if (EqualsIgnoreCase(face, u"Arial Bold")) f.weight = FW_BOLD;
    if (!mapped && !face.empty()) {
        // An installed family by its own name, else by pitch and family.
        f.family = ToUtf8(face);
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_context_get_font_map(Context()), &families, &count);
        bool found = false;
        for (int i = 0; i < count && !found; ++i)
            found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), f.family.c_str()) == 0;
        g_free(families);
        if (!found) mapped = false, f.family.clear();
    }
    if (f.family.empty() || (!mapped && face.empty())) {
        const int family = lf.lfPitchAndFamily & 0xF0;
        if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN) f.family = "Liberation Mono";
        else if (family == FF_ROMAN) f.family = "Liberation Serif";
        else if (family == FF_SWISS) f.family = "Liberation Sans";
        else if (f.family.empty()) f.family = "DejaVu Sans";
    }
    f.fixedPitch = f.family == "Liberation Mono";
    if (lf.lfWeight != 0) f.weight = lf.lfWeight;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    f.antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
    f.angle = lf.lfEscapement / 10.0;
    // Heights are logical units: negative for the character (em) height,
    // positive for the cell height, 0 for the default size.
    double height = LogicalToDeviceLength(dc, lf.lfHeight);
    if (lf.lfHeight < 0) f.pixelSize = height;
    else if (lf.lfHeight > 0) f.pixelSize = SizeForCell(f, height);
    else f.pixelSize = 16 / CellPerEm(f);
    f.pixelSize = std::clamp(f.pixelSize, 1.0, 16384.0);
    return f;
}

ResolvedFont CurrentFont(DcObject& dc)
{
    FontObject* font = FindFont(dc.state.font);
    LOGFONTW lf{};
    if (font) lf = font->logFont;
    else lf.lfHeight = 16;
    return Resolve(dc, lf);
}

// Symbol and Wingdings code points become their Unicode characters.
char16_t MapSymbol(SymbolSet set, char16_t c)
{
    if (set == SymbolSet::None) return c;
    if (c >= 0xF020 && c <= 0xF0FF) c = static_cast<char16_t>(c - 0xF000);
    if (set == SymbolSet::Symbol) {
        static const char16_t upper[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
        static const char16_t lower[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
        if (c >= 'A' && c <= 'Z') return upper[c - 'A'];
        if (c >= 'a' && c <= 'z') return lower[c - 'a'];
        switch (c) {
        case 0x22: return u'∀';
        case 0x24: return u'∃';
        case 0x27: return u'∋';
        case 0x2A: return u'∗';
        case 0x2D: return u'−';
        case 0x40: return u'≅';
        case 0x5C: return u'∴';
        case 0x5E: return u'⊥';
        case 0xA3: return u'≤';
        case 0xA5: return u'∞';
        case 0xAB: return u'↔';
        case 0xAC: return u'←';
        case 0xAD: return u'↑';
        case 0xAE: return u'→';
        case 0xAF: return u'↓';
        case 0xB0: return u'°';
        case 0xB1: return u'±';
        case 0xB3: return u'≥';
        case 0xB4: return u'×';
        case 0xB6: return u'∂';
        case 0xB7: return u'•';
        case 0xB8: return u'÷';
        case 0xB9: return u'≠';
        case 0xBB: return u'≈';
        case 0xD1: return u'∇';
        case 0xD6: return u'√';
        case 0xDB: return u'⇔';
        case 0xDC: return u'⇐';
        case 0xDD: return u'⇑';
        case 0xDE: return u'⇒';
        case 0xDF: return u'⇓';
        case 0xE5: return u'∑';
        case 0xF2: return u'∫';
        default: return c;
        }
    }
    switch (c) {
    case 0x6C: return u'●';
    case 0x6E: return u'■';
    case 0x6F: return u'□';
    case 0x75: return u'◆';
    case 0x9F: return u'•';
    case 0xA1: return u'○';
    case 0xA7: return u'▪';
    case 0xA8: return u'◻';
    case 0xE7: return u'←';
    case 0xE8: return u'→';
    case 0xE9: return u'↑';
    case 0xEA: return u'↓';
    case 0xEF: return u'⇦';
    case 0xF0: return u'⇨';
    case 0xF1: return u'⇧';
    case 0xF2: return u'⇩';
    case 0xFB: return u'✗';
    case 0xFC: return u'✓';
    case 0xFD: return u'☒';
    case 0xFE: return u'☑';
    default: return c;
    }
}

std::string TextUtf8(const ResolvedFont& f, WStringView text)
{
    WString mapped(text);
    for (char16_t& c : mapped) {
        c = MapSymbol(f.symbols, c);
        // Line breaks draw as nothing in single-line text.
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    return ToUtf8(mapped);
}

PangoLayout* MakeLayout(const ResolvedFont& f, WStringView text)
{
    PangoLayout* layout = pango_layout_new(Context());
    PangoFontDescription* d = Describe(f, f.pixelSize);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    const std::string utf8 = TextUtf8(f, text);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    if (f.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (f.strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    return layout;
}

struct Metrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
    int internalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
};

Metrics MeasureFont(const ResolvedFont& f);

// Metrics are asked for on every text call; fonts are few.
Metrics FontMetrics(const ResolvedFont& f)
{
    static std::map<std::tuple<std::string, long, int, bool, int>, Metrics> known;
    const auto key = std::make_tuple(f.family, std::lround(f.pixelSize * 1024), f.weight, f.italic, static_cast<int>(f.symbols));
    if (auto it = known.find(key); it != known.end()) return it->second;
    const Metrics m = MeasureFont(f);
    if (known.size() > 4096) known.clear();
    known[key] = m;
    return m;
}

Metrics MeasureFont(const ResolvedFont& f)
{
    PangoFontDescription* d = Describe(f, f.pixelSize);
    PangoFontMetrics* m = pango_context_get_metrics(Context(), d, nullptr);
    Metrics out;
    // The cell is rounded as a whole, so that a font asked for by its cell
    // height gets that height.
    const double ascent = pango_font_metrics_get_ascent(m) / static_cast<double>(PANGO_SCALE);
    const double descent = pango_font_metrics_get_descent(m) / static_cast<double>(PANGO_SCALE);
    out.ascent = static_cast<int>(std::lround(ascent));
    out.height = static_cast<int>(std::lround(ascent + descent));
    out.descent = out.height - out.ascent;
    out.internalLeading = std::max(0, out.height - static_cast<int>(std::lround(f.pixelSize)));
    out.averageWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    PangoLayout* w = MakeLayout(f, u"W");
    PangoRectangle logical;
    pango_layout_get_extents(w, nullptr, &logical);
    out.maxWidth = PANGO_PIXELS(logical.width);
    g_object_unref(w);
    return out;
}

int LayoutWidth(PangoLayout* layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return PANGO_PIXELS(logical.width);
}

std::string LayoutKey(const ResolvedFont& f, WStringView text);

// The width of each UTF-16 unit laid out on its own, by font. A unit alone
// measures the same every time, and a long text measured unit by unit (a
// rich edit's lines) would otherwise lay out each of its units again. The
// units of the first 256 code points are kept in a table, others in a map;
// the widths of a font are measured again when the context changes, and
// all are let go when many fonts have been seen. Callers hold the text lock.
class UnitWidths {
public:
    int Of(const ResolvedFont& f, char16_t unit)
    {
        if (unit < kTable) {
            int& w = widths_->table[unit];
            if (w < 0) w = Measure(f, unit);
            return w;
        }
        auto found = widths_->others.find(unit);
        if (found != widths_->others.end()) return found->second;
        const int w = Measure(f, unit);
        widths_->others.emplace(unit, w);
        return w;
    }
    // Makes the font's widths the ones Of answers.
    void Use(const ResolvedFont& f)
    {
        std::string key = LayoutKey(f, WStringView());
        if (widths_ && key == key_ && widths_->serial == pango_context_get_serial(Context())) return;
        if (fonts_.size() >= kMostFonts) fonts_.clear();
        Font& font = fonts_[key];
        const guint serial = pango_context_get_serial(Context());
        if (font.serial != serial) {
            font.table.fill(-1);
            font.others.clear();
            font.serial = serial;
        }
        widths_ = &font;
        key_ = std::move(key);
    }

private:
    static constexpr char16_t kTable = 256;
    static constexpr size_t kMostFonts = 256;
    struct Font {
        guint serial = 0;
        std::array<int, kTable> table;
        std::unordered_map<char16_t, int> others;
        Font() { table.fill(-1); }
    };
    static int Measure(const ResolvedFont& f, char16_t unit)
    {
        PangoLayout* one = MakeLayout(f, WStringView(&unit, 1));
        const int w = LayoutWidth(one);
        g_object_unref(one);
        return w;
    }
    std::unordered_map<std::string, Font> fonts_;
    Font* widths_ = nullptr;
    std::string key_;
};

UnitWidths& KnownUnitWidths()
{
    static UnitWidths widths;
    return widths;
}

// Widths of each character (UTF-16 unit) in the text, each laid out alone.
std::vector<int> CharacterAdvances(const ResolvedFont& f, WStringView text, int extra)
{
    std::vector<int> widths(text.size(), 0);
    UnitWidths& known = KnownUnitWidths();
    known.Use(f);
    for (size_t i = 0; i < text.size(); ++i) widths[i] = known.Of(f, text[i]) + extra;
    return widths;
}

std::string LayoutKey(const ResolvedFont& f, WStringView text)
{
    // The family, its end, the measures as they are held, then the text:
    // asked for twice for every text drawn, so no number is formatted.
    struct Measures {
        double pixelSize;
        int32_t symbols;
        int32_t weight;
        char flags[4];
    } measures;
    std::memset(&measures, 0, sizeof measures); // the padding is part of the key
    measures.pixelSize = f.pixelSize;
    measures.symbols = static_cast<int32_t>(f.symbols);
    measures.weight = f.weight;
    measures.flags[0] = f.italic, measures.flags[1] = f.underline, measures.flags[2] = f.strikeOut;
    measures.flags[3] = f.fixedPitch;
    std::string key;
    key.reserve(f.family.size() + 1 + sizeof measures + text.size() * sizeof(char16_t));
    key += f.family;
    key += '\0';
    key.append(reinterpret_cast<const char*>(&measures), sizeof measures);
    key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    return key;
}

// Shaped layouts by font and text. A page draws each text right after
// measuring it, and a sheet's texts come back (row numbers on every page
// across, equal values in neighbouring cells): drawing takes the kept
// layout rather than shaping the text again. A layout made under an older
// state of the context lays itself out again when used, so a kept one is
// never stale; its baseline and ink box, which a page asks for at every
// text, are kept beside it for the state of the context they were had in.
// Emptied when full.
struct KeptLayout {
    PangoLayout* layout = nullptr;
    guint contextSerial = 0;
    double baseline = 0; // in pixels from the top
    PangoRectangle ink{};
};

std::unordered_map<std::string, KeptLayout>& KeptLayouts()
{
    static std::unordered_map<std::string, KeptLayout> kept;
    return kept;
}

void MeasureKeptLayout(KeptLayout& kept)
{
    kept.contextSerial = pango_context_get_serial(Context());
    kept.baseline = pango_layout_get_baseline(kept.layout) / static_cast<double>(PANGO_SCALE);
    pango_layout_get_extents(kept.layout, &kept.ink, nullptr);
}

// The kept layout of the text in the measuring state, made when there is
// none; it stays the cache's (valid until the next text is measured).
KeptLayout& MeasuredLayout(const ResolvedFont& f, WStringView text, const std::string& key)
{
    constexpr size_t kMostLayouts = 2048;
    auto& kept = KeptLayouts();
    if (const auto found = kept.find(key); found != kept.end()) {
        if (found->second.contextSerial != pango_context_get_serial(Context())) MeasureKeptLayout(found->second);
        return found->second;
    }
    if (kept.size() >= kMostLayouts) {
        for (auto& entry : kept) g_object_unref(entry.second.layout);
        kept.clear();
    }
    KeptLayout& entry = kept[key];
    entry.layout = MakeLayout(f, text);
    MeasureKeptLayout(entry);
    return entry;
}

// Widths already measured, by font and text: a grid or a list draws the
// same few hundred texts in the same fonts at every paint, and shaping
// each again costs more than drawing it. The cache is emptied when full.
int CachedLayoutWidth(const ResolvedFont& f, WStringView text, const std::string& key)
{
    static std::mutex lock;
    static std::unordered_map<std::string, int> widths;
    constexpr size_t kMostWidths = 8192;
    {
        std::lock_guard guard(lock);
        const auto found = widths.find(key);
        if (found != widths.end()) return found->second;
    }
    // Callers hold the text lock, which guards the kept layouts too.
    const int width = LayoutWidth(MeasuredLayout(f, text, key).layout);
    std::lock_guard guard(lock);
    if (widths.size() >= kMostWidths) widths.clear();
    widths.emplace(key, width);
    return width;
}

int TextWidth(const ResolvedFont& f, WStringView text, int extra, const std::string& key)
{
    if (text.empty()) return 0;
    return CachedLayoutWidth(f, text, key) + extra * static_cast<int>(text.size());
}

int TextWidth(const ResolvedFont& f, WStringView text, int extra)
{
    if (text.empty()) return 0;
    return TextWidth(f, text, extra, LayoutKey(f, text));
}

// The glyphs of a plain layout as pango's cairo renderer shows them: one
// line of one run, left to right, one glyph for each character of a text of
// plain ASCII, without underline or strike-out. The renderer sets its state
// up anew for every run (a saved state, the run's colour, its font) around
// the one call that draws the run; a page draws thousands of such short
// texts, and these are that call's glyphs at the same positions, with the
// same clusters. False for any other layout, which the renderer then draws.
constexpr int kMostPlainGlyphs = 64;
struct PlainLine {
    cairo_scaled_font_t* font = nullptr;
    const char* text = nullptr;
    int count = 0;
    cairo_glyph_t glyphs[kMostPlainGlyphs];
};

bool PlainLineGlyphs(cairo_t* cr, const ResolvedFont& f, const KeptLayout& kept, double x, double top, PlainLine& out)
{
    if (f.underline || f.strikeOut || pango_layout_get_line_count(kept.layout) != 1) return false;
    PangoLayoutLine* line = pango_layout_get_line_readonly(kept.layout, 0);
    if (line == nullptr || line->runs == nullptr || line->runs->next != nullptr) return false;
    const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
    const PangoItem* item = run->item;
    const PangoGlyphString* glyphs = run->glyphs;
    const char* text = pango_layout_get_text(kept.layout) + item->offset;
    if ((item->analysis.level & 1) != 0 || item->length != glyphs->num_glyphs || glyphs->num_glyphs > kMostPlainGlyphs ||
        glyphs->num_glyphs == 0)
        return false;
    // A single-paragraph layout marks its text to show line breaks, which
    // only the shaping reads; any other mark may change the drawing.
    for (const GSList* a = item->analysis.extra_attrs; a != nullptr; a = a->next)
        if (static_cast<const PangoAttribute*>(a->data)->klass->type != PANGO_ATTR_SHOW) return false;
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    // The renderer's origin: the current point as cairo holds it (in its
    // fixed-point units), moved to the line's left edge on its baseline;
    // the current point stays there, as the renderer leaves it.
    cairo_move_to(cr, x, top);
    double pointX = 0, pointY = 0;
    cairo_get_current_point(cr, &pointX, &pointY);
    const double baseX = pointX + static_cast<double>(logical.x) / PANGO_SCALE;
    const double baseY = pointY + static_cast<double>(pango_layout_get_baseline(kept.layout)) / PANGO_SCALE;
    int position = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& g = glyphs->glyphs[i];
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0 || c >= 0x80 || glyphs->log_clusters[i] != i || g.glyph == PANGO_GLYPH_EMPTY ||
            (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0)
            return false;
        out.glyphs[i].index = g.glyph;
        out.glyphs[i].x = baseX + static_cast<double>(position + g.geometry.x_offset) / PANGO_SCALE;
        out.glyphs[i].y = g.geometry.y_offset == 0 ? baseY : baseY + static_cast<double>(g.geometry.y_offset) / PANGO_SCALE;
        position += g.geometry.width;
    }
    out.font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font));
    if (out.font == nullptr || cairo_scaled_font_status(out.font) != CAIRO_STATUS_SUCCESS) return false;
    out.text = text;
    out.count = glyphs->num_glyphs;
    return true;
}

// Shows glyphs of one byte each, their clusters made to match.
void ShowOneByteGlyphs(cairo_t* cr, const char* text, const cairo_glyph_t* glyphs, int count,
                       std::vector<cairo_text_cluster_t>& clusters)
{
    clusters.assign(static_cast<size_t>(count), cairo_text_cluster_t{1, 1});
    cairo_show_text_glyphs(cr, text, count, glyphs, count, clusters.data(), count, static_cast<cairo_text_cluster_flags_t>(0));
}

bool ShowPlainLine(cairo_t* cr, const ResolvedFont& f, const KeptLayout& kept, double x, double top)
{
    PlainLine line;
    if (!PlainLineGlyphs(cr, f, kept, x, top, line)) return false;
    cairo_set_scaled_font(cr, line.font);
    static std::vector<cairo_text_cluster_t> clusters; // under the text lock
    ShowOneByteGlyphs(cr, line.text, line.glyphs, line.count, clusters);
    return true;
}

// Holds a plain line for the page's one show of its lines in that font and
// colour; the lines held before are drawn first when either differs.
bool HoldPlainLine(cairo_t* cr, PendingPageText& pending, const ResolvedFont& f, const KeptLayout& kept, double x, double top,
                   COLORREF colour)
{
    PlainLine line;
    if (!PlainLineGlyphs(cr, f, kept, x, top, line)) return false;
    // The renderer would leave its current point; held, nothing is drawn
    // yet, and the page keeps no path.
    cairo_new_path(cr);
    if (!pending.glyphs.empty() && (pending.font != line.font || pending.colour != colour)) DrawPendingPageText(cr, pending);
    if (pending.glyphs.empty()) {
        cairo_scaled_font_destroy(pending.font);
        pending.font = cairo_scaled_font_reference(line.font);
        pending.colour = colour;
    }
    pending.utf8.append(line.text, static_cast<size_t>(line.count));
    pending.glyphs.insert(pending.glyphs.end(), line.glyphs, line.glyphs + line.count);
    return true;
}

// Draws the text with its top-left reference at device (x, y) (before the
// alignment is applied by the caller) into the target.
// key: the text's layout key when the caller has made it, else nil.
void RenderText(DcObject& dc, Target& target, const ResolvedFont& f, const Metrics& m, double x, double y,
                WStringView text, const std::vector<int>* advances, const std::string* key)
{
    const COLORREF colour = dc.state.textColour;
    const double radians = f.angle * M_PI / 180;
    auto draw = [&](cairo_t* cr) {
        cairo_translate(cr, x, y);
        if (radians != 0) cairo_rotate(cr, -radians);
        pango_cairo_update_context(cr, Context());
        if (!advances) {
            PangoLayout* layout = MakeLayout(f, text);
            const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
            cairo_move_to(cr, 0, m.ascent - baseline);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
            return;
        }
        double pen = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            PangoLayout* layout = MakeLayout(f, text.substr(i, 1));
            const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
            cairo_move_to(cr, pen, m.ascent - baseline);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
            pen += (*advances)[i];
        }
    };
    std::lock_guard guard(TextLock());
    if (target.page) {
        // A page is drawn with the layouts the text was measured with, in
        // device pixels: laid out again for the page's own scale, every
        // advance would be rounded to whole points, and the text would be
        // wider than its measure and cut by its clip.
        cairo_t* cr = target.page;
        const Region drawable = DrawableRegion(dc, target);
        KeptLayout* whole = nullptr;
        if (!advances) whole = &MeasuredLayout(f, text, key ? *key : LayoutKey(f, text));
        double top = 0;
        bool clip = true;
        if (whole) {
            top = m.ascent - whole->baseline;
            // Most texts of a page lie wholly inside what may be drawn:
            // those go out without a clip of their own, which would cost
            // the page a clip and a text object for every cell.
            if (radians == 0) {
                const PangoRectangle& ink = whole->ink;
                const double left = x + ink.x / double(PANGO_SCALE), right = left + ink.width / double(PANGO_SCALE);
                const double upper = y + top + ink.y / double(PANGO_SCALE), lower = upper + ink.height / double(PANGO_SCALE);
                clip = ink.width > 0 && ink.height > 0 && !InsideOneRect(drawable, left, upper, right, lower);
            }
        }
        if (whole && radians == 0 && !clip && target.pendingText &&
            HoldPlainLine(cr, *target.pendingText, f, *whole, x, y + top, colour))
            return;
        if (target.pendingText) DrawPendingPageText(cr, *target.pendingText);
        cairo_save(cr);
        if (clip) {
            for (const RECT& r : drawable.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_clip(cr);
        }
        cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
        if (whole && radians == 0) {
            // Moved to rather than translated: the context keeps its
            // matrix, and with it the font cairo has made for it.
            if (!ShowPlainLine(cr, f, *whole, x, y + top)) {
                cairo_move_to(cr, x, y + top);
                pango_cairo_show_layout(cr, whole->layout);
            }
        } else if (whole) {
            cairo_translate(cr, x, y);
            cairo_rotate(cr, -radians);
            cairo_move_to(cr, 0, top);
            pango_cairo_show_layout(cr, whole->layout);
        } else {
            cairo_translate(cr, x, y);
            if (radians != 0) cairo_rotate(cr, -radians);
            double pen = 0;
            for (size_t i = 0; i < text.size(); ++i) {
                PangoLayout* layout = MakeLayout(f, text.substr(i, 1));
                const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
                cairo_move_to(cr, pen, m.ascent - baseline);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
                pen += (*advances)[i];
            }
        }
        cairo_restore(cr);
        return;
    }
    // Coverage of the text where it can fall on the visible area, blended
    // in the text colour. The box is the text's cell, turned with the text,
    // with a margin for glyphs that reach past their advance.
    const Region drawable = DrawableRegion(dc, target);
    if (drawable.Empty()) return;
    const RECT visible = drawable.Box();
    double width = 0;
    if (advances) {
        for (int a : *advances) width += a;
    } else {
        width = TextWidth(f, text, 0);
    }
    const double pad = m.height / 2.0 + 2;
    const double cs = std::cos(radians), sn = std::sin(radians);
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (double cx : {-pad, width + pad})
        for (double cy : {-pad, m.height + pad}) {
            const double px = x + cx * cs + cy * sn, py = y - cx * sn + cy * cs;
            lo[0] = std::min(lo[0], px), lo[1] = std::min(lo[1], py);
            hi[0] = std::max(hi[0], px), hi[1] = std::max(hi[1], py);
        }
    const RECT box{ClampEdge(std::floor(lo[0]), visible.left, visible.right), ClampEdge(std::floor(lo[1]), visible.top, visible.bottom),
                   ClampEdge(std::ceil(hi[0]), visible.left, visible.right), ClampEdge(std::ceil(hi[1]), visible.top, visible.bottom)};
    if (box.right <= box.left || box.bottom <= box.top) return;
    const int w = box.right - box.left, h = box.bottom - box.top;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -box.left, -box.top);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr);
    cairo_destroy(cr);
    // Measuring always happens untransformed.
    pango_context_set_matrix(Context(), nullptr);
    BlendMask(dc, target, mask, box.left, box.top, colour);
    cairo_surface_destroy(mask);
}

// The reference point of text-alignment flags: shift from the top-left
// corner of the text box.
void AlignOffset(UINT align, int width, const Metrics& m, double& dx, double& dy)
{
    dx = 0;
    dy = 0;
    if ((align & TA_CENTER) == TA_CENTER) dx = -width / 2.0;
    else if (align & TA_RIGHT) dx = -width;
    if ((align & TA_BASELINE) == TA_BASELINE) dy = -m.ascent;
    else if (align & TA_BOTTOM) dy = -m.height;
}

BOOL DrawTextLine(HDC handle, int x, int y, UINT options, const RECT* rect, WStringView text, const INT* spacing)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    Target target;
    if (!GetTarget(*dc, target, true)) return FALSE;
    const ResolvedFont f = CurrentFont(*dc);
    Metrics m;
    {
        std::lock_guard guard(TextLock());
        m = FontMetrics(f);
    }
    std::vector<int> advances;
    std::string key; // made once for measuring and drawing
    int width = 0;
    if (spacing) {
        const double scale = LogicalToDeviceLength(*dc, 1);
        for (size_t i = 0; i < text.size(); ++i) advances.push_back(SaturateToInt(spacing[i] * scale));
        width = SumOfAdvances(advances);
    } else {
        std::lock_guard guard(TextLock());
        if (dc->state.charExtra) advances = CharacterAdvances(f, text, SaturateToInt(LogicalToDeviceLength(*dc, dc->state.charExtra)));
        if (advances.empty() && !text.empty()) key = LayoutKey(f, text);
        width = advances.empty() ? TextWidth(f, text, 0, key) : SumOfAdvances(advances);
    }
    const bool updateCp = (dc->state.textAlign & TA_UPDATECP) != 0;
    const POINT start = updateCp ? dc->state.position : POINT{x, y};
    POINT p = EdgeToDevice(*dc, start.x, start.y);
    UINT align = dc->state.textAlign;
    if (dc->state.layout & LAYOUT_RTL) {
        // Mirrored contexts lay text out from the right.
        if ((align & TA_CENTER) != TA_CENTER) align ^= TA_RIGHT;
    }
    double dx, dy;
    AlignOffset(align, width, m, dx, dy);
    const DcState saved = dc->state;
    std::optional<Region> clip = dc->state.clip;
    if (rect) {
        const RECT r = RectToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
        const Region box = Region::FromRect(r.left, r.top, r.right, r.bottom);
        if (options & ETO_OPAQUE) {
            if (target.pendingText) DrawPendingPageText(target.page, *target.pendingText);
            PaintArea(*dc, target, box, dc->state.bkColour, R2_COPYPEN);
        }
        if (options & ETO_CLIPPED) dc->state.clip = clip ? Combine(*clip, box, RGN_AND) : box;
    }
    if (dc->state.bkMode == OPAQUE && !(options & ETO_OPAQUE) && !text.empty() && f.angle == 0) {
        const double left = p.x + dx, top = p.y + dy;
        if (target.pendingText) DrawPendingPageText(target.page, *target.pendingText);
        PaintArea(*dc, target, Region::FromRect(SaturateToInt(left), SaturateToInt(top), SaturateToInt(left + width), SaturateToInt(top + m.height)),
                  dc->state.bkColour, R2_COPYPEN);
    }
    if (!text.empty()) {
        // With rotation the alignment shift turns with the text.
        const double radians = f.angle * M_PI / 180;
        const double rx = dx * std::cos(radians) + dy * std::sin(radians);
        const double ry = -dx * std::sin(radians) + dy * std::cos(radians);
        RenderText(*dc, target, f, m, p.x + rx, p.y + ry, text, advances.empty() ? nullptr : &advances,
                   key.empty() ? nullptr : &key);
    }
    dc->state.clip = saved.clip;
    if (updateCp) {
        const double logicalWidth = width / std::max(1e-9, LogicalToDeviceLength(*dc, 1));
        dc->state.position.x = SaturateToInt(start.x + ((align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? -logicalWidth : logicalWidth));
    }
    return TRUE;
}

} // namespace

namespace qvplatform::gdi {

void DrawPendingPageText(cairo_t* page, PendingPageText& pending)
{
    if (pending.glyphs.empty()) return;
    cairo_save(page);
    cairo_set_source_rgb(page, GetRValue(pending.colour) / 255.0, GetGValue(pending.colour) / 255.0,
                         GetBValue(pending.colour) / 255.0);
    cairo_set_scaled_font(page, pending.font);
    ShowOneByteGlyphs(page, pending.utf8.data(), pending.glyphs.data(), static_cast<int>(pending.glyphs.size()),
                      pending.clusters);
    cairo_restore(page);
    pending.utf8.clear();
    pending.glyphs.clear();
}

void DropPendingPageText(PendingPageText& pending)
{
    cairo_scaled_font_destroy(pending.font);
    pending = PendingPageText{};
}

} // namespace qvplatform::gdi

int WINAPI EnumFontFamiliesExW(HDC handle, LPLOGFONTW filter, FONTENUMPROCW proc, LPARAM data, DWORD)
{
    if (!FindDc(handle) || !proc) return FailWith(ERROR_INVALID_PARAMETER, 0);
    std::set<std::u16string, std::less<>> names;
    for (const FaceMapping& m : kFaces) names.insert(m.face);
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                names.insert(FromUtf8(reinterpret_cast<const char*>(family)));
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    const WStringView wanted = filter ? WideView(filter->lfFaceName) : WStringView();
    int result = 1;
    for (const std::u16string& name : names) {
        if (!wanted.empty() && !EqualsIgnoreCase(wanted, name)) continue;
        if (name.size() >= LF_FACESIZE) continue;
        ENUMLOGFONTEXW font{};
        font.elfLogFont.lfHeight = 16;
        font.elfLogFont.lfWeight = FW_NORMAL;
        font.elfLogFont.lfCharSet = DEFAULT_CHARSET;
        font.elfLogFont.lfOutPrecision = OUT_TT_PRECIS;
        std::copy(name.begin(), name.end(), font.elfLogFont.lfFaceName);
        std::copy(name.begin(), name.end(), font.elfFullName);
        NEWTEXTMETRICEXW metrics{};
        metrics.ntmTm.tmHeight = 16;
        metrics.ntmTm.tmWeight = FW_NORMAL;
        metrics.ntmTm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR;
        result = proc(&font.elfLogFont, &metrics.ntmTm, TRUETYPE_FONTTYPE, data);
        if (result == 0) break;
    }
    return result;
}

namespace {

struct InstalledFamily {
    std::u16string name;
    bool scalable = false;
    bool monospaced = false;
};

// Every family fontconfig offers, keyed by its case-folded name: a family
// is scalable or monospaced when one of its faces is.
std::map<std::u16string, InstalledFamily> InstalledFamilies()
{
    std::map<std::u16string, InstalledFamily> families;
    if (!FcInit()) return families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
        const std::u16string name = FromUtf8(reinterpret_cast<const char*>(family));
        if (name.empty() || name.size() >= LF_FACESIZE) continue;
        std::u16string key = name;
        for (char16_t& c : key) c = FoldCase(c);
        InstalledFamily& entry = families[key];
        if (entry.name.empty()) entry.name = name;
        FcBool scalable = FcFalse;
        if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable)
            entry.scalable = true;
        int spacing = FC_PROPORTIONAL;
        if (FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch && spacing == FC_MONO)
            entry.monospaced = true;
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return families;
}

} // namespace

int WINAPI EnumFontFamiliesW(HDC handle, LPCWSTR family, FONTENUMPROCW proc, LPARAM data)
{
    if (!FindDc(handle) || !proc) return FailWith(ERROR_INVALID_PARAMETER, 0);
    const WStringView wanted = family ? WideView(family) : WStringView();
    int result = 1;
    for (const auto& [key, entry] : InstalledFamilies()) {
        if (!wanted.empty() && !EqualsIgnoreCase(wanted, entry.name)) continue;
        ENUMLOGFONTEXW font{};
        font.elfLogFont.lfHeight = 16;
        font.elfLogFont.lfWeight = FW_NORMAL;
        font.elfLogFont.lfCharSet = DEFAULT_CHARSET;
        font.elfLogFont.lfOutPrecision = entry.scalable ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS;
        font.elfLogFont.lfPitchAndFamily =
            static_cast<BYTE>(entry.monospaced ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_DONTCARE);
        std::copy(entry.name.begin(), entry.name.end(), font.elfLogFont.lfFaceName);
        std::copy(entry.name.begin(), entry.name.end(), font.elfFullName);
        TEXTMETRICW metrics{};
        metrics.tmHeight = 16;
        metrics.tmWeight = FW_NORMAL;
        metrics.tmPitchAndFamily = static_cast<BYTE>((entry.monospaced ? 0 : TMPF_FIXED_PITCH) |
                                                     (entry.scalable ? TMPF_TRUETYPE | TMPF_VECTOR : 0));
        result = proc(&font.elfLogFont, &metrics,
                      entry.scalable ? TRUETYPE_FONTTYPE : 0, data);
        if (result == 0) break;
    }
    return result;
}

BOOL WINAPI GetTextMetricsW(HDC handle, LPTEXTMETRICW tm)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !tm) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    const ResolvedFont f = CurrentFont(*dc);
    Metrics m;
    {
        std::lock_guard guard(TextLock());
        m = FontMetrics(f);
    }
    *tm = TEXTMETRICW{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = m.averageWidth;
    tm->tmMaxCharWidth = std::max(m.maxWidth, m.averageWidth);
    tm->tmWeight = f.weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f.italic ? 255 : 0;
    tm->tmUnderlined = f.underline ? 255 : 0;
    tm->tmStruckOut = f.strikeOut ? 255 : 0;
    // The low bit set means a variable pitch, as the record defines it.
    tm->tmPitchAndFamily = static_cast<BYTE>((f.fixedPitch ? FF_MODERN : FF_SWISS) | TMPF_TRUETYPE | TMPF_VECTOR |
                                             (f.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = f.symbols == SymbolSet::None ? DEFAULT_CHARSET : SYMBOL_CHARSET;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC handle, LPCWSTR text, int length, LPSIZE size)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !size || length < 0 || (length > 0 && !text)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const ResolvedFont f = CurrentFont(*dc);
    std::lock_guard guard(TextLock());
    const Metrics m = FontMetrics(f);
    const double scale = std::max(1e-9, LogicalToDeviceLength(*dc, 1));
    const int extra = dc->state.charExtra;
    const int width = TextWidth(f, WStringView(text, static_cast<size_t>(length)), 0);
    size->cx = SaturateToInt(width / scale) + extra * length;
    size->cy = SaturateToInt(m.height / scale);
    return TRUE;
}

BOOL WINAPI GetTextExtentExPointW(HDC handle, LPCWSTR text, int length, int maxExtent, LPINT fit, LPINT extents, LPSIZE size)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !size || length < 0 || (length > 0 && !text)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const ResolvedFont f = CurrentFont(*dc);
    const WStringView view(text, static_cast<size_t>(length));
    std::vector<int> advances;
    {
        std::lock_guard guard(TextLock());
        advances = CharacterAdvances(f, view, dc->state.charExtra);
    }
    int total = 0, fitted = 0;
    for (int i = 0; i < length; ++i) {
        total += advances[static_cast<size_t>(i)];
        if (extents) extents[i] = total;
        if (total <= maxExtent || maxExtent < 0) fitted = i + 1;
    }
    if (fit) *fit = fitted;
    GetTextExtentPoint32W(handle, text, length, size);
    return TRUE;
}

bool qvplatform::gdi::CharacterExtents(HDC handle, const char16_t* text, int length, int* extents)
{
    DcObject* dc = FindDc(handle);
    if (!dc || length < 0 || (length > 0 && (!text || !extents))) return FailWith(ERROR_INVALID_PARAMETER, false);
    const ResolvedFont f = CurrentFont(*dc);
    std::vector<int> advances;
    {
        std::lock_guard guard(TextLock());
        advances = CharacterAdvances(f, WStringView(text, static_cast<size_t>(length)), dc->state.charExtra);
    }
    int total = 0;
    for (int i = 0; i < length; ++i) extents[i] = total += advances[static_cast<size_t>(i)];
    return true;
}

BOOL WINAPI GetCharWidth32W(HDC handle, UINT first, UINT last, LPINT widths)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !widths || first > last || last > 0xFFFF) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const ResolvedFont f = CurrentFont(*dc);
    std::lock_guard guard(TextLock());
    for (UINT c = first; c <= last; ++c) {
        const char16_t ch = static_cast<char16_t>(c);
        widths[c - first] = TextWidth(f, WStringView(&ch, 1), 0);
    }
    return TRUE;
}

int WINAPI GetTextFaceW(HDC handle, int size, LPWSTR face)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, 0);
    FontObject* font = FindFont(dc->state.font);
    const WStringView name = font ? WideView(font->logFont.lfFaceName) : WStringView(u"System");
    if (!face) return static_cast<int>(name.size()) + 1;
    if (size <= 0) return FailWith(ERROR_INVALID_PARAMETER, 0);
    const size_t n = std::min<size_t>(name.size(), static_cast<size_t>(size - 1));
    std::copy_n(name.data(), n, face);
    face[n] = 0;
    return static_cast<int>(n) + 1;
}

BOOL WINAPI TextOutW(HDC handle, int x, int y, LPCWSTR text, int length)
{
    if (length < 0 || (length > 0 && !text)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (RecorderOf(handle)) return ExtTextOutW(handle, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
    return DrawTextLine(handle, x, y, 0, nullptr, WStringView(text, static_cast<size_t>(length)), nullptr);
}

BOOL WINAPI ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* spacing)
{
    if (length > 0 && !text) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (options & ETO_PDY) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (MetafileRecorder* recorder = RecorderOf(handle)) {
        RecordText(*recorder, *FindDc(handle), handle, x, y, options, rect, text, length, spacing);
        return TRUE;
    }
    return DrawTextLine(handle, x, y, options, rect, WStringView(text ? text : u"", length), spacing);
}

// ---- DrawTextW -------------------------------------------------------------

namespace {

struct Line {
    WString text;
    int underline = -1; // index of the prefixed character
    int width = 0;
};

int Measure(HDC dc, WStringView text)
{
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Removes '&' prefixes; "&&" is one '&'. Answers the underlined index.
WString StripPrefix(WStringView text, UINT format, int& underline)
{
    underline = -1;
    if (format & DT_NOPREFIX) return WString(text);
    WString out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && underline < 0) underline = static_cast<int>(out.size());
        } else if (text[i] == u'&') {
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

WString ExpandTabs(WStringView text, UINT format)
{
    if (!(format & DT_EXPANDTABS)) return WString(text);
    WString out;
    for (char16_t c : text) {
        if (c == u'\t') out.append(8 - out.size() % 8, u' ');
        else out.push_back(c);
    }
    return out;
}

std::vector<Line> BreakLines(HDC dc, WStringView text, UINT format, int width)
{
    std::vector<WString> paragraphs;
    if (format & DT_SINGLELINE) {
        paragraphs.emplace_back(text);
    } else {
        WString current;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                paragraphs.push_back(current);
                current.clear();
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            } else {
                current.push_back(text[i]);
            }
        }
        paragraphs.push_back(current);
    }
    std::vector<Line> lines;
    for (const WString& raw : paragraphs) {
        int underline;
        WString p = ExpandTabs(StripPrefix(raw, format, underline), format);
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back({p, underline, Measure(dc, p)});
            continue;
        }
        size_t start = 0;
        do {
            // The longest run of whole words that fits; a word longer than
            // the line stands alone (broken only with the edit-control flag).
            size_t end = start, lastBreak = start;
            while (end < p.size()) {
                size_t next = end;
                while (next < p.size() && p[next] == u' ') ++next;
                while (next < p.size() && p[next] != u' ') ++next;
                if (Measure(dc, WStringView(p).substr(start, next - start)) > width && lastBreak > start) break;
                lastBreak = next;
                end = next;
                if (Measure(dc, WStringView(p).substr(start, next - start)) > width) break;
            }
            if (lastBreak == start) lastBreak = p.size();
            WString piece = p.substr(start, lastBreak - start);
            while (!piece.empty() && piece.back() == u' ') piece.pop_back();
            const int ul = underline >= static_cast<int>(start) && underline < static_cast<int>(lastBreak) ? underline - static_cast<int>(start) : -1;
            lines.push_back({piece, ul, Measure(dc, piece)});
            start = lastBreak;
            while (start < p.size() && p[start] == u' ') ++start;
        } while (start < p.size());
    }
    return lines;
}

void EllipsisFit(HDC dc, Line& line, int width)
{
    if (line.width <= width) return;
    WString text = line.text;
    while (!text.empty() && Measure(dc, text + u"...") > width) text.pop_back();
    line.text = text + u"...";
    line.width = Measure(dc, line.text);
    if (line.underline >= static_cast<int>(text.size())) line.underline = -1;
}

} // namespace

int WINAPI DrawTextW(HDC handle, LPCWSTR text, int length, LPRECT rect, UINT format)
{
    DcObject* dc = FindDc(handle);
    if (!dc || !rect) return FailWith(ERROR_INVALID_PARAMETER, 0);
    if (!text) return FailWith(ERROR_INVALID_PARAMETER, 0);
    const WStringView view = length < 0 ? WideView(text) : WStringView(text, static_cast<size_t>(length));
    TEXTMETRICW tm;
    GetTextMetricsW(handle, &tm);
    const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const int width = rect->right - rect->left;
    std::vector<Line> lines = BreakLines(handle, view, format, width);
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
        for (Line& line : lines) EllipsisFit(handle, line, width);
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);
    const int total = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) ? std::max(widest, 0) : widest);
        if (lines.size() == 1 && lines[0].text.empty()) rect->right = rect->left;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    const UINT savedAlign = SetTextAlign(handle, TA_LEFT | TA_TOP);
    const std::optional<Region> savedClip = dc->state.clip;
    if (!(format & DT_NOCLIP)) IntersectClipRect(handle, rect->left, rect->top, rect->right, rect->bottom);
    for (const Line& line : lines) {
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (width - line.width) / 2;
        else if (format & DT_RIGHT) x = rect->right - line.width;
        if (!(format & DT_PREFIXONLY))
            TextOutW(handle, x, y, line.text.data(), static_cast<int>(line.text.size()));
        if (line.underline >= 0 && !(format & DT_HIDEPREFIX)) {
            // The prefixed character is marked by a line under it.
            const int ux = x + Measure(handle, WStringView(line.text).substr(0, static_cast<size_t>(line.underline)));
            const int uw = Measure(handle, WStringView(line.text).substr(static_cast<size_t>(line.underline), 1));
            HBRUSH ink = CreateSolidBrush(dc->state.textColour);
            const RECT bar{ux, y + tm.tmAscent + 1, ux + uw, y + tm.tmAscent + 2};
            FillRect(handle, &bar, ink);
            DeleteObject(ink);
        }
        y += lineHeight;
    }
    dc->state.clip = savedClip;
    SetTextAlign(handle, savedAlign);
    return total;
}
