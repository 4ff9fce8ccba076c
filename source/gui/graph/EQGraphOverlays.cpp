// The graph's overlays, drawn over the spectra and curves: other instances' bands, the pointer
// read-out, the band nodes, the keyboard strip, the rubber band, the selected band's info box and the
// Phase Fix badge.

#include "gui/graph/EQGraphComponent.h"
#include "gui/theme/KelvoColours.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
using namespace KelvoColours;

const juce::String kMiddleDot = juce::String::charToString((juce::juce_wchar)0x00b7);

// Takes alpha as a byte from 0 to 255 rather than as a fraction, so 0x80 gives about half opacity.
juce::Colour alphaByte(juce::Colour c, int alpha)
{
    return c.withAlpha((juce::uint8)alpha);
}

// The bounding box of a circle of the given radius around (x, y), which the ellipse calls then
// fill or stroke. For example, circle(10, 10, 3) is the 6 by 6 rectangle at (7, 7).
juce::Rectangle<float> circle(float x, float y, float radius)
{
    return {x - radius, y - radius, 2.0f * radius, 2.0f * radius};
}

juce::Font boldFont(float height)
{
    return juce::Font(height, juce::Font::bold);
}

// The text of a framed box: bold, centred in it.
Lettering boxText(juce::Rectangle<float> box, const juce::String& text, float fontHeight)
{
    // The text is built as a Lettering from the box so that addMarks can report the same text and
    // bounds that drawTextBox paints.
    return {text, boldFont(fontHeight), box, juce::Justification::centred, false};
}

// Draws a translucent dark rounded box with a 1 px outline, 4 px corners and centred bold text.
// The fill never changes; only the outline and text colours differ between the pointer read-out
// and the badges.
void drawTextBox(juce::Graphics& g, juce::Rectangle<float> box, juce::Colour outline, const juce::String& text,
                 juce::Colour textColour, float fontHeight)
{
    g.setColour(juce::Colour(0xcc0c0c0b));
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(outline);
    g.drawRoundedRectangle(box, 4.0f, 1.0f);
    g.setColour(textColour);
    boxText(box, text, fontHeight).draw(g);
}

// The framed badges at the plot's top corners: a soft accent halo around a dark box with accent text.
constexpr float kBadgeText = 9.5f;
// The halo is the box grown by 2.5 px on every side. overlayBoxes grows the badge boxes by the
// same 2.5 px, so readouts also keep clear of the halo.
void drawBadge(juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text)
{
    g.setColour(alphaByte(accent, 0x1a));
    g.fillRoundedRectangle(box.expanded(2.5f), 5.0f);
    drawTextBox(g, box, alphaByte(accent, 0xd9), text, accent, kBadgeText);
}

constexpr float kPointerText = 10.0f;
} // namespace

// The kHz branch is chosen before rounding. Below 1 kHz it rounds to whole hertz, so 440.4 gives
// "440 Hz" and 999.6 gives "1000 Hz". From 1 kHz up it shows two decimals below 10 kHz and one
// above, so 1234 gives "1.23 kHz" and 12345 gives "12.3 kHz".
juce::String EQGraphComponent::freqText(float hz)
{
    if (hz >= 1000.0f)
        return juce::String(hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";
    return juce::String((int)(hz + 0.5f)) + " Hz";
}

juce::String EQGraphComponent::freqLabelString(float hz)
{
    static const char* const kNames[12]{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Finds the nearest equal-tempered note, with A4 at 440 Hz as note 69. For 440 Hz: 12·log2(1)
    // + 69 = 69, pitch class 69 % 12 = 9 ("A"), octave 69 / 12 − 1 = 4, giving "A4". The frequency
    // is held at 1 Hz or more before the logarithm, and the note is clamped to 0..127, so the name
    // index and octave stay defined.
    const int note = juce::jlimit(0, 127, (int)std::round(12.0 * std::log2(juce::jmax((double)hz, 1.0) / 440.0) + 69.0));
    return freqText(hz) + kMiddleDot + " " + kNames[note % 12] + juce::String(note / 12 - 1);
}

juce::String EQGraphComponent::linkedBadgeText(const std::vector<InstanceBus::InstanceSnapshot>& snapshots)
{
    // Counts every sibling band that is on, whether drawn or not. For example, siblings with 3 and
    // 5 bands on give "+2 LINKED  -  8 BANDS".
    int bandsOn = 0;
    for (const auto& snapshot : snapshots)
        for (const auto& band : snapshot.bands)
            bandsOn += band.on ? 1 : 0;
    return "+" + juce::String((int)snapshots.size()) + " LINKED  -  " + juce::String(bandsOn) + " BANDS";
}

// Two looks match only when the badge matches, the instances come in the same order, and each
// instance's bypass and every band field the markers are drawn from are equal. Any sibling edit or
// reordering therefore counts as a change.
bool EQGraphComponent::LinkedLook::operator==(const LinkedLook& o) const
{
    if (badge != o.badge || instances.size() != o.instances.size())
        return false;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        if (instances[i].first != o.instances[i].first)
            return false;
        for (size_t b = 0; b < instances[i].second.size(); ++b)
        {
            const auto& x = instances[i].second[b];
            const auto& y = o.instances[i].second[b];
            if (x.on != y.on || x.type != y.type || x.frequency != y.frequency || x.gain != y.gain || x.q != y.q ||
                x.dynamic != y.dynamic)
                return false;
        }
    }
    return true;
}

void EQGraphComponent::drawLinkedInstances(juce::Graphics& g, const GraphGeometry& geo)
{
    // A copy taken under the bus's lock, so drawing never holds it.
    const auto snapshots = processor.instanceBus.getOthers();
    // With no siblings, nothing is drawn and the kept marker layer is released.
    if (snapshots.empty())
    {
        linkedLayer.reset();
        return;
    }

    // The drawing lambda below paints from this look, not from the snapshots. What the layer keeps
    // therefore always matches the look it is compared by.
    LinkedLook look;
    for (const auto& snapshot : snapshots)
        look.instances.emplace_back(snapshot.bypassed, snapshot.bands);
    look.badge = linkedBadgeText(snapshots);

    // The siblings change a few times a second at most: between those changes the markers are copied.
    const auto placement = cacheBandLayers ? DevicePlacement::of(*this, g) : std::nullopt;
    // There is no placement while band-layer caching is off. The layer covers the whole component,
    // and composedFrame is non-null only while a paint is composing a frame off the window.
    linkedLayer.draw(g, placement, look, getLocalBounds().toFloat(), [&](juce::Graphics& into) {
        into.saveState();
        // The clip to the plot rectangle holds only for the markers; restoreState lifts it before
        // the badge is drawn.
        into.reduceClipRegion(juce::roundToInt(geo.left), juce::roundToInt(geo.top), juce::roundToInt(geo.pw),
                              juce::roundToInt(geo.ph));
        for (const auto& [bypassed, bands] : look.instances)
        {
            // Bypassed instances show at 40 % of the strength of active ones.
            const float a = bypassed ? 0.18f : 0.45f;
            for (const auto& band : bands)
            {
                // Skips bands that are off or lie outside 20 Hz to 20 kHz. The negated range test
                // also skips a NaN frequency, since NaN fails both comparisons.
                if (!band.on || !(band.frequency >= 20.0f && band.frequency <= 20000.0f))
                    continue;
                const float x = geo.xForFreq(band.frequency), y = geo.yForDb(band.gain);
                const auto c = typeColour(band.type);
                // Each marker is a faint disc of radius 7, a ring of radius 5.5 and a centre dot,
                // each scaled by a. For an active sibling the disc alpha is 0.35 × 0.45 ≈ 0.16 and
                // the dot alpha is 0.7.
                into.setColour(c.withAlpha(0.35f * a));
                into.fillEllipse(circle(x, y, 7.0f));
                into.setColour(c.withAlpha(a));
                into.drawEllipse(circle(x, y, 5.5f), 1.6f);
                into.setColour(c.withAlpha(juce::jmin(a + 0.25f, 1.0f)));
                into.fillEllipse(circle(x, y, 1.2f));
                // Dynamic sibling bands get three 1 px ticks at 6, 9 and 12 px above the marker.
                if (band.dynamic)
                {
                    into.setColour(c.withAlpha(0.7f * a));
                    for (float rise : {6.0f, 9.0f, 12.0f})
                        into.fillRect(juce::Rectangle<float>(x - 0.5f, y - rise, 1.0f, 1.5f));
                }
            }
        }
        into.restoreState();

        drawBadge(into, linkedBadgeBox(geo), look.badge);
    }, composedFrame);
}

void EQGraphComponent::drawPointerReadout(juce::Graphics& g, const GraphGeometry& geo) const
{
    // Only over empty plot: not over a node, nor while a node or a rubber band is being dragged.
    const float mx = lastMousePos.x, my = lastMousePos.y;
    // Nothing is drawn over a hovered node, during a node drag or lasso, or with the pointer
    // outside the plot. mirrorInteraction sets lastMousePos to (−1, −1) once the pointer leaves,
    // which fails the range test.
    if (hoverBand >= 0 || dragBand >= 0 || lassoActive ||
        !(mx >= geo.left && mx < geo.right && my >= geo.top && my < geo.bottom))
        return;

    const float f = geo.freqForX(mx);
    const float gain = geo.dbForY(my);
    juce::Path preview;
    // The preview ends at the last whole pixel of the plot width and is sampled every 2 px. The
    // first sample starts the path because x begins exactly at geo.left.
    const float end = geo.left + (float)(int)geo.pw;
    for (float x = geo.left; x <= end; x += 2.0f)
    {
        // Octaves between this column and the pointer, with both frequencies floored at 1e-6 so
        // the logarithm stays finite.
        const float o = std::log2(juce::jmax(geo.freqForX(x), 1.0e-6f) / juce::jmax(f, 1.0e-6f));
        // The preview is a bell in octaves: gain·exp(−2.77·o²) falls to half at o ≈ ±0.5. With the
        // pointer at 1 kHz and +6 dB, it passes +3 dB near 707 Hz and 1.41 kHz, and about +0.4 dB
        // at 500 Hz and 2 kHz.
        const juce::Point<float> p(x, geo.yForDb(gain * std::exp(-2.77f * o * o)));
        if (x == geo.left)
            preview.startNewSubPath(p);
        else
            preview.lineTo(p);
    }
    const auto stroke = [](float width) {
        return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };
    g.setColour(alphaByte(accent, 0x2e));
    g.strokePath(preview, stroke(3.0f));
    g.setColour(alphaByte(accent, 0x6b));
    g.strokePath(preview, stroke(1.0f));

    // Draws a 1 px line at the pointer's whole-pixel column, spanning the plot height; it is
    // skipped when the plot has no height.
    if (geo.ph > 0.0f)
    {
        g.setColour(alphaByte(accent, 0x40));
        g.fillRect(juce::Rectangle<float>((float)(int)mx, geo.top, 1.0f, geo.ph));
    }

    // pointerReadout repeats the hover, drag and range tests, though not the lasso test, so
    // addMarks can ask for the box without drawing the curve.
    if (const auto readout = pointerReadout(geo))
        drawTextBox(g, readout->first, alphaByte(accent, 0x8c), readout->second.text, juce::Colour(0xfff7f0e0),
                    kPointerText);
}

std::optional<std::pair<juce::Rectangle<float>, Lettering>> EQGraphComponent::pointerReadout(const GraphGeometry& geo) const
{
    const float mx = lastMousePos.x, my = lastMousePos.y;
    if (hoverBand >= 0 || dragBand >= 0 || !(mx >= geo.left && mx < geo.right && my >= geo.top && my < geo.bottom))
        return std::nullopt;
    // The 96 px box is centred on the pointer but kept inside the plot. With the plot spanning
    // 40..800, a pointer at 60 gives a left edge of 40, at 400 gives 352, and at 790 gives 704.
    const float bx = mx - 48.0f < geo.left ? geo.left : juce::jmin(mx - 48.0f, geo.right - 96.0f);
    const juce::Rectangle<float> box(bx, geo.top + 4.0f, 96.0f, 16.0f);
    return std::pair{box, boxText(box, freqLabelString(geo.freqForX(mx)), kPointerText)};
}

void EQGraphComponent::drawNodes(juce::Graphics& g, const GraphGeometry& geo)
{
    const double ms = juce::Time::getMillisecondCounterHiRes();
    // Maps a sine of the clock to 0..1. Its period is 2π / 0.0075 ≈ 838 ms, and all breathing
    // rings share this phase.
    const float breath = (float)(std::sin(ms * 0.0075) * 0.5 + 0.5);
    const auto placement = cacheBandLayers ? DevicePlacement::of(*this, g) : std::nullopt;

    for (int j = 0; j < EQProcessor::numBands; ++j)
    {
        // Each band keeps its own sprite, which covers r + 28 around the centre. The outermost
        // glow ring of a highlighted node reaches r + 6 × 4.2 = r + 25.2. A disabled band's sprite
        // is released, so re-enabling the band draws it afresh.
        auto& sprite = nodeSprites[(size_t)j];
        const auto& band = bands().getBand(j);
        if (!band.isEnabled())
        {
            sprite.reset();
            continue;
        }

        const auto look = nodeLookOf(j, geo);
        // The ring of a dynamic band breathes with the clock; everything over it is the node's sprite.
        if (look.dynamic)
        {
            const float d = std::abs(band.getPublishedDynamicGain());
            // The ring is drawn directly every frame beneath the sprite, so the sprite can stay
            // still while the ring moves. The alpha works out to 0.18 at breath 0 with no dynamic
            // gain, and 0.18 + 0.27 + 0.18 = 0.63 at breath 1 with |gain| 3. It is clamped to
            // 0.85, and the radius grows by 0.7 px per unit of |gain| plus up to 1.5 px with
            // breath.
            const float alpha = juce::jlimit(0.18f, 0.85f, 0.18f * breath + 0.09f * d + 0.18f);
            g.setColour(warm.withAlpha(alpha));
            g.drawEllipse(circle(look.centre.x, look.centre.y, look.radius + 4.0f + 0.7f * d + 1.5f * breath), 1.4f);
        }

        // As with the band curves: a node that held still since the last frame is drawn once and copied.
        sprite.draw(g, placement, look, circle(look.centre.x, look.centre.y, look.radius + 28.0f),
                    [&](juce::Graphics& into) { drawNode(into, look); }, composedFrame);
    }
}

EQGraphComponent::NodeLook EQGraphComponent::nodeLookOf(int j, const GraphGeometry& geo) const
{
    const auto& band = bands().getBand(j);
    NodeLook look;
    look.band = j;
    look.colour = bandColour(j);
    look.centre = {geo.xForFreq(band.getTargetFrequency()), geo.yForDb(nodeLevel(j))};
    // The radius follows a priority: a dragged node gets 14, a selected or multi-selected node 13,
    // a hovered node 12.5, and otherwise 11. A node that is both hovered and selected gets 13.
    look.highlighted = j == selectedBand || multiSelected[(size_t)j] || j == dragBand;
    look.radius = j == dragBand ? 14.0f
                  : (j == selectedBand || multiSelected[(size_t)j]) ? 13.0f
                  : j == hoverBand ? 12.5f
                                   : 11.0f;
    look.dynamic = band.isDynamicOn();
    // The external side-chain tag is only read for dynamic bands. Both extsc and solo count as on
    // above 0.5.
    look.external = look.dynamic && bandParameter(j, "extsc") > 0.5f;
    look.solo = bandParameter(j, "solo") > 0.5f;
    // The mode is held at 4 or less so it indexes kChanTag's five entries.
    look.channelMode = juce::jmin(band.getChannelMode(), 4);
    return look;
}

namespace
{
// Channel tags by channelMode: mode 0 draws no tag, and modes 1 to 4 draw these single letters.
const char* const kChanTag[5]{"", "L", "R", "M", "S"};
} // namespace

void EQGraphComponent::addNodeMarks(DrawnMarks& marks, const NodeLook& look) const
{
    // Reports the texts and glint that drawNode paints, taken from the same NodeFace. The two
    // methods must therefore change together.
    const NodeFace face{look.centre, look.radius};
    marks.text(face.number(look.band));
    marks.dot("node glint", face.glint());
    if (look.dynamic)
        marks.text(face.dynamicTagText(look.external));
    if (look.solo)
        marks.text(face.soloText());
    if (look.channelMode >= 1)
    {
        marks.text(face.channelTag(kChanTag[look.channelMode]));
        marks.text(face.channelBadgeText(kChanTag[look.channelMode]));
    }
}

void EQGraphComponent::drawNode(juce::Graphics& g, const NodeLook& look) const
{
    const auto c = look.colour;
    const float x = look.centre.x, y = look.centre.y, r = look.radius;
    const bool highlighted = look.highlighted;
    const int j = look.band;
    const NodeFace face{look.centre, r};

    const float glowStep = highlighted ? 4.2f : 3.0f;
    const float glowStrength = highlighted ? 0.2f : 0.085f;
    // Six glow rings are drawn outermost first. Ring k sits at r + k·step with alpha strength / k.
    // For a highlighted node, ring 6 sits at r + 25.2 with alpha ≈ 0.033 and ring 1 at r + 4.2
    // with alpha 0.2. Overlapping rings build up towards the body.
    for (int k = 6; k >= 1; --k)
    {
        g.setColour(c.withAlpha(glowStrength / (float)k));
        g.fillEllipse(circle(x, y, r + (float)k * glowStep));
    }

    // Three dark discs, offset 1 px downwards, form a soft drop shadow; the widest is the
    // faintest.
    const std::pair<float, int> shadows[]{{1.8f, 0x0e}, {1.2f, 0x14}, {0.6f, 0x29}};
    for (const auto& [grow, alpha] : shadows)
    {
        g.setColour(alphaByte(juce::Colours::black, alpha));
        g.fillEllipse(circle(x, y + 1.0f, r + grow));
    }

    // The body is a vertical gradient: brighter at the top, darker at the bottom, with the plain
    // band colour at 55 %.
    juce::ColourGradient body(c.brighter(0.32f), x, y - 0.9f * r, c.darker(0.35f), x, y + 0.9f * r, false);
    body.addColour(0.55, c);
    g.setGradientFill(body);
    g.fillEllipse(circle(x, y, r));

    g.setGradientFill(juce::ColourGradient(juce::Colour(highlighted ? 0x8cf8f1dc : 0x4cf8f1dc), x, y - 0.85f * r,
                                           juce::Colours::white.withAlpha((juce::uint8)0), x, y, false));
    // A sheen fills the upper half of the body, inset 1.5 px, and fades out by the centre; it is
    // stronger when highlighted.
    g.fillEllipse(x - r + 1.5f, y - r + 1.5f, 2.0f * (r - 1.5f), r);

    if (highlighted)
    {
        const std::pair<float, int> rims[]{{4.2f, 0x0f}, {2.8f, 0x17}, {1.4f, 0x2e}};
        for (const auto& [grow, alpha] : rims)
        {
            g.setColour(alphaByte(juce::Colours::white, alpha));
            g.drawEllipse(circle(x, y, r + grow), 1.6f);
        }
        g.setColour(alphaByte(juce::Colours::white, 0xf2));
        g.drawEllipse(circle(x, y, r + 0.6f), 1.8f);
    }
    else
    {
        g.setColour(juce::Colour(0x8cf7f1de));
        g.drawEllipse(circle(x, y, r), 0.8f);
    }

    // The glint sits up and to the left, clear of the number; the number has the body to itself.
    g.setColour(alphaByte(juce::Colours::white, highlighted ? 0xf2 : 0xbf));
    g.fillEllipse(face.glint());

    if (look.dynamic)
    {
        g.setColour(alphaByte(warm, 0xd9));
        g.fillRoundedRectangle(face.dynamicTag(look.external), 3.0f);
        g.setColour(alphaByte(juce::Colours::black, 0xd9));
        face.dynamicTagText(look.external).draw(g);
    }

    if (look.solo)
    {
        g.setColour(warm);
        g.fillEllipse(face.soloMark());
        g.setColour(alphaByte(juce::Colours::black, 0xd9));
        face.soloText().draw(g);
    }

    // The shadow copy is moved 0.8 px down and drawn dark. The number is then fetched again from
    // the face, because this copy's box has moved.
    auto number = face.number(j);
    g.setColour(alphaByte(juce::Colours::black, 0x8c));
    number.box = number.box.translated(0.0f, 0.8f);
    number.draw(g);
    g.setColour(juce::Colours::white.withAlpha(highlighted ? 1.0f : 0.92f));
    face.number(j).draw(g);

    const int mode = look.channelMode;
    if (mode >= 1)
    {
        auto tag = face.channelTag(kChanTag[mode]);
        const auto tagBox = tag.box;
        g.setColour(alphaByte(juce::Colours::black, 0x8c));
        // The channel tag gets the same treatment: a dark copy 1 px lower, then the box is
        // restored for the coloured tag.
        tag.box = tagBox.translated(0.0f, 1.0f);
        tag.draw(g);
        g.setColour(highlighted ? c.brighter(0.5f) : alphaByte(c, 0xe6));
        tag.box = tagBox;
        tag.draw(g);

        const auto badge = face.channelBadge();
        g.setColour(alphaByte(c.darker(0.2f), 0xeb));
        g.fillRoundedRectangle(badge, 2.0f);
        g.setColour(alphaByte(juce::Colours::black, 0x4c));
        g.drawRoundedRectangle(badge, 2.0f, 0.6f);
        g.setColour(alphaByte(juce::Colours::white, 0xeb));
        face.channelBadgeText(kChanTag[mode]).draw(g);
    }
}

namespace
{
// Each key spans one semitone of the logarithmic axis, so white and black keys are equally wide.
template <typename KeyFunction>
void forEachKeyOf(const GraphGeometry& geo, bool blackKeys, KeyFunction&& key)
{
    // Notes 21..135 are tried, each key spanning one semitone upwards; note 69 spans 440 to about
    // 466.2 Hz. Keys wholly outside 20 Hz to 20 kHz are skipped, while keys overlapping either
    // limit are kept. Note 135 starts near 19.9 kHz.
    for (int m = 21; m <= 135; ++m)
    {
        const int pc = m % 12;
        // Pitch classes 1, 3, 6, 8 and 10 are the black keys (C#, D#, F#, G#, A#).
        const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
        if (black != blackKeys)
            continue;
        const float f0 = 440.0f * std::exp2((float)(m - 69) / 12.0f);
        const float f1 = 440.0f * std::exp2((float)(m - 68) / 12.0f);
        if (!(f1 >= 20.0f && f0 <= 20000.0f))
            continue;
        const float xa = geo.xForFreq(f0), xb = geo.xForFreq(f1);
        // Every key is given at least 1 px of width.
        key(m, xa, juce::jmax(xb - xa, 1.0f));
    }
}
} // namespace

std::vector<juce::Rectangle<float>> EQGraphComponent::keyboardKeyEdges(const GraphGeometry& geo) const
{
    // The strip is at most 24 px tall and ends at geo.h; drawKeyboardKeys and drawKeyboard work it
    // out the same way.
    const float kh = juce::jmin(geo.h, 24.0f);
    const float kt = geo.h - kh;
    std::vector<juce::Rectangle<float>> edges;
    // Each edge sits at the whole-pixel left of a white key. drawKeyboardKeys and addMarks both
    // take this list, so the reported lines match the drawn ones.
    forEachKeyOf(geo, false, [&](int, float xa, float) { edges.push_back({(float)(int)xa, kt + 2.0f, 1.0f, kh - 3.0f}); });
    return edges;
}

std::vector<Lettering> EQGraphComponent::keyboardLabels(const GraphGeometry& geo) const
{
    const float kb = geo.h;
    std::vector<Lettering> labels;
    forEachKeyOf(geo, false, [&](int m, float xa, float w) {
        // Only C keys are labelled, with octave m / 12 − 1: note 60 gives "C4" and note 24 gives
        // "C1".
        if (m % 12 != 0)
            return;
        Lettering label{"C" + juce::String(m / 12 - 1), juce::Font(5.5f), {xa + 1.0f, kb - 8.0f, 18.0f, 7.0f},
                        juce::Justification::centredLeft, false};
        // A name wider than its key (C10 on the highest C) would run over the next key's edge.
        if (label.bounds().getRight() < (float)(int)(xa + w))
            labels.push_back(label);
    });
    return labels;
}

void EQGraphComponent::drawKeyboardKeys(juce::Graphics& g, const GraphGeometry& geo) const
{
    const float kh = juce::jmin(geo.h, 24.0f);
    const float kt = geo.h - kh;
    const float kb = geo.h;
    const juce::Rectangle<float> strip(geo.left, kt, geo.pw, kh);

    // Drawing order: strip, white keys, key edges, C labels, then black keys on top.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0d0f12), 0.0f, kt, juce::Colour(0xff05060a), 0.0f, kb, false));
    g.fillRoundedRectangle(strip, 3.0f);

    const auto forEachKey = [&geo](bool blackKeys, auto&& drawKey) { forEachKeyOf(geo, blackKeys, drawKey); };

    forEachKey(false, [&](int, float xa, float w) {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe9e2d2), 0.0f, kt + 2.0f, juce::Colour(0xffb9b2a2), 0.0f,
                                               kb - 1.0f, false));
        g.fillRoundedRectangle(xa + 0.6f, kt + 2.0f, juce::jmax(w - 1.2f, 0.0f), kh - 3.0f, 1.2f);
    });
    g.setColour(alphaByte(juce::Colours::black, 0x73));
    for (const auto& edge : keyboardKeyEdges(geo))
        g.fillRect(edge);
    g.setColour(alphaByte(textDim, 0x8c));
    for (const auto& label : keyboardLabels(geo))
        label.draw(g);
    forEachKey(true, [&](int, float xa, float w) {
        g.setColour(alphaByte(juce::Colours::black, 0x80));
        // Black keys are 0.62 of the strip height (about 14.9 px in a 24 px strip). Each has a
        // dark copy 1.5 px lower beneath it and a faint highlight along its top.
        g.fillRoundedRectangle(xa + 0.4f, kt + 2.5f, w - 0.8f, 0.62f * kh, 1.4f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2a2620), 0.0f, kt + 1.0f, juce::Colour(0xff0c0b09), 0.0f,
                                               kt + 1.0f + 0.62f * kh, false));
        g.fillRoundedRectangle(xa + 0.6f, kt + 1.0f, w - 1.2f, 0.62f * kh, 1.4f);
        g.setColour(alphaByte(goldHi, 0x1a));
        g.fillRect(juce::Rectangle<float>(xa + 1.0f, kt + 1.0f, w - 2.0f, 1.6f));
    });
}

void EQGraphComponent::drawKeyboard(juce::Graphics& g, const GraphGeometry& geo) const
{
    const float kh = juce::jmin(geo.h, 24.0f);
    const float kt = geo.h - kh;
    const juce::Rectangle<float> strip(geo.left, kt, geo.pw, kh);

    // Each enabled band gets a marker on the strip's top edge at its frequency. The markers follow
    // the bands, so they are drawn every frame rather than in the static layer. The selected
    // band's halo and glint are stronger.
    for (int j = 0; j < EQProcessor::numBands; ++j)
    {
        const auto& band = bands().getBand(j);
        if (!band.isEnabled())
            continue;
        const bool selected = j == selectedBand;
        const auto c = bandColour(j);
        const float x = geo.xForFreq(band.getTargetFrequency());
        g.setColour(alphaByte(c, selected ? 0x73 : 0x38));
        g.fillEllipse(x - 4.5f, kt + 0.5f, 9.0f, 9.0f);
        g.setColour(c.withAlpha(1.0f));
        g.fillEllipse(x - 2.5f, kt + 2.0f, 5.0f, 5.0f);
        g.setColour(alphaByte(juce::Colours::white, selected ? 0xd9 : 0x8c));
        g.fillEllipse(x - 0.8f, kt + 2.5f, 1.6f, 1.3f);
    }

    // The strip's outline is drawn every frame, over the keys kept in the static layer and over
    // the markers.
    g.setColour(alphaByte(accentDim, 0x80));
    g.drawRoundedRectangle(strip, 3.0f, 1.0f);
}

void EQGraphComponent::drawLasso(juce::Graphics& g) const
{
    if (!lassoActive)
        return;
    // The rectangle comes from two opposite corners, normalised, so a drag up or to the left still
    // gives a positive size.
    const auto area = juce::Rectangle<float>(lassoStart, lassoEnd);
    g.setColour(alphaByte(accent, 0x14));
    g.fillRect(area);
    g.setColour(alphaByte(accent, 0x99));
    g.drawRect(area, 1.0f);
}

std::optional<std::pair<juce::Rectangle<float>, std::vector<Lettering>>> EQGraphComponent::infoBox(
    const GraphGeometry& geo) const
{
    // The box is shown only for a selected band that is in range and enabled.
    if (selectedBand < 0 || selectedBand >= EQProcessor::numBands)
        return std::nullopt;
    const auto& band = bands().getBand(selectedBand);
    if (!band.isEnabled())
        return std::nullopt;

    const juce::Rectangle<float> box(geo.left + 14.0f, geo.top + 56.0f, 168.0f, 64.0f);
    const float bx = box.getX(), by = box.getY();
    std::vector<Lettering> texts;
    texts.push_back({"BAND " + juce::String(selectedBand + 1), boldFont(12.0f), {bx + 10.0f, by + 8.0f, 158.0f, 13.0f},
                     juce::Justification::centredLeft, false});
    // The DYNAMIC slot is kept as an empty text when the band is not dynamic. The texts then keep
    // the fixed order that drawInfoBox colours them by.
    texts.push_back({band.isDynamicOn() ? "DYNAMIC" : "", boldFont(10.0f), {bx, by + 8.0f, 158.0f, 13.0f},
                     juce::Justification::centredRight, false});

    const float gain = band.getTargetGain();
    const juce::String captions[3]{"FREQ", "GAIN", "Q"};
    const juce::String values[3]{freqText(band.getTargetFrequency()),
                                 (gain >= 0.0f ? "+" : "") + juce::String(gain, 1) + " dB",
                                 juce::String(band.getTargetQ(), 2)};
    // Three equal columns share 152 of the box's 168 px (152 / 3), leaving 8 px on each side.
    constexpr float columnWidth = 50.666668f;
    for (int k = 0; k < 3; ++k)
    {
        const float x = bx + 8.0f + columnWidth * (float)k;
        texts.push_back({captions[k], boldFont(8.0f), {x, by + 26.0f, columnWidth, 10.0f}, juce::Justification::centred,
                         false});
        texts.push_back({values[k], boldFont(12.5f), {x, by + 36.0f, columnWidth, 18.0f}, juce::Justification::centred,
                         false});
    }
    return std::pair{box, texts};
}

void EQGraphComponent::drawInfoBox(juce::Graphics& g, const GraphGeometry& geo) const
{
    const auto info = infoBox(geo);
    if (!info)
        return;
    const auto& [box, texts] = *info;
    const auto c = bandColour(selectedBand);
    g.setColour(juce::Colour(0xcc0a0d12));
    g.fillRoundedRectangle(box, 5.0f);
    g.setColour(alphaByte(c, 0xd9));
    g.fillRoundedRectangle(box.getX(), box.getY(), 168.0f, 3.0f, 2.0f);
    g.setColour(alphaByte(c, 0x66));
    g.drawRoundedRectangle(box, 5.0f, 1.0f);

    // Title, DYNAMIC, then a caption and a value for each of the three columns.
    const juce::Colour colours[]{c, warm};
    for (size_t i = 0; i < texts.size(); ++i)
    {
        // Index 0 is the title in the band colour and index 1 is DYNAMIC in warm. After those,
        // even indices are captions in textDim and odd indices are values in white.
        g.setColour(i < 2 ? colours[i] : (i % 2 == 0 ? textDim : juce::Colours::white));
        texts[i].draw(g);
    }
}

void EQGraphComponent::drawPhaseFixBadge(juce::Graphics& g, const GraphGeometry& geo) const
{
    // The phaseFix parameter counts as on above 0.5, the same test that overlayBoxes and addMarks
    // use.
    if (rawParameter("phaseFix") > 0.5f)
        drawBadge(g, phaseFixBadgeBox(geo), "PF");
}

juce::Rectangle<float> EQGraphComponent::linkedBadgeBox(const GraphGeometry& geo)
{
    // Just below the GHOST button.
    return {geo.left + 10.0f, geo.top + 32.0f, 150.0f, 17.0f};
}

juce::Rectangle<float> EQGraphComponent::phaseFixBadgeBox(const GraphGeometry& geo)
{
    return {geo.right - 50.0f, geo.top + 8.0f, 42.0f, 17.0f};
}

std::vector<juce::Rectangle<float>> EQGraphComponent::overlayBoxes(const GraphGeometry& geo) const
{
    // The GHOST button's box is always included; the other boxes are added only while they are
    // shown.
    std::vector<juce::Rectangle<float>> boxes{ghostButton.getBounds().toFloat()};
    if (processor.instanceBus.getOthersCount() > 0)
        boxes.push_back(linkedBadgeBox(geo).expanded(2.5f));
    if (const auto info = infoBox(geo))
        boxes.push_back(info->first);
    if (rawParameter("phaseFix") > 0.5f)
        boxes.push_back(phaseFixBadgeBox(geo).expanded(2.5f));
    return boxes;
}

void EQGraphComponent::addMarks(DrawnMarks& marks) const
{
    // Rebuilds the geometry from the current size and walks the same helpers paint uses, so each
    // mark lies where it is drawn.
    const GraphGeometry geo(getWidth(), getHeight());
    // The plot's own border is not among the lines: nodes at the ends of the range sit on it by design.
    for (const auto& label : scaleLabels(geo))
        marks.text(label);

    for (const auto& label : analyserScale(geo))
        marks.text(label);
    for (const auto& readout : dynamicReadouts(geo))
    {
        marks.text(readout.places.threshold);
        marks.text(readout.gainText);
        marks.text(readout.reductionText);
    }

    for (int j = 0; j < EQProcessor::numBands; ++j)
        if (bands().getBand(j).isEnabled())
            addNodeMarks(marks, nodeLookOf(j, geo));

    for (const auto& marker : problemMarkers(geo))
    {
        marks.text(marker.name);
        // A flagged zone reports its glow rectangle and an unflagged zone reports its dot.
        marks.dot(marker.name.text + " marker", marker.level >= 1 ? marker.glow : marker.dot);
    }
    marks.text(problemWarning(geo));

    const float kh = juce::jmin(geo.h, 24.0f);
    // The keyboard strip is reported as one 1 px outline covering the whole strip.
    marks.outline("keyboard", {geo.left, geo.h - kh, geo.pw, kh}, 1.0f);
    for (const auto& edge : keyboardKeyEdges(geo))
        marks.line("key edge", edge);
    for (const auto& label : keyboardLabels(geo))
        marks.text(label);

    if (const auto info = infoBox(geo))
        for (const auto& text : info->second)
            marks.text(text);
    if (processor.instanceBus.getOthersCount() > 0)
        marks.text(boxText(linkedBadgeBox(geo), linkedBadgeText(processor.instanceBus.getOthers()), kBadgeText));
    if (rawParameter("phaseFix") > 0.5f)
        marks.text(boxText(phaseFixBadgeBox(geo), "PF", kBadgeText));
    if (const auto readout = pointerReadout(geo))
        marks.text(readout->second);
}
