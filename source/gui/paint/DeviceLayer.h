#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

/** Where a component's drawing lands on the device: the scale from its coordinates to device pixels
    and the fraction of a pixel by which its origin sits off the device grid. A picture drawn into an
    image at this placement and copied back at a whole-pixel offset covers exactly the device pixels a
    direct draw covers, with the same edge coverage, so caches built this way keep the picture. */
struct DevicePlacement
{
    float scale = 0.0f;
    juce::Point<float> fraction;
    juce::Rectangle<int> componentBounds;

    bool operator==(const DevicePlacement& other) const noexcept
    {
        return scale == other.scale && fraction == other.fraction && componentBounds == other.componentBounds;
    }
    bool operator!=(const DevicePlacement& other) const noexcept { return !(*this == other); }

    /** The component's placement for the context it is painting into; nothing when the context's
        mapping is not the component's own whole-pixel-aligned scale (a rotated or otherwise scaled
        display), where only a direct draw gives the right pixels. */
    static std::optional<DevicePlacement> of(const juce::Component&, juce::Graphics&);

    /** Device pixels, relative to the component's device origin rounded down, that cover an area given
        in component coordinates (with a pixel of margin for anti-aliased edges). */
    juce::Rectangle<int> deviceArea(juce::Rectangle<float> area) const;

    /** The component's own device pixels. */
    juce::Rectangle<int> deviceBounds() const;

    /** Sets up a context that draws into an image whose top-left pixel is the device pixel at
        devicePosition, so component coordinates land where they land in a direct draw. */
    void drawInto(juce::Graphics& layer, juce::Point<int> devicePosition) const;

    /** Copies an image holding device pixels from devicePosition on back into the component's context. */
    void copyBack(juce::Graphics& g, const juce::Image& image, juce::Point<int> devicePosition) const;
};

/** Device pixels from a given device position on, relative to the component's device origin. */
struct DevicePixels
{
    juce::Image pixels;
    juce::Point<int> devicePosition;
};

/** A drawing in device pixels whose inside is opaque. The inside is kept without alpha, which the
    renderer copies where it would otherwise blend (the same pixels, since blending an opaque pixel
    replaces what is under it); only the border, where the component's edge may cover part of a pixel,
    keeps its alpha. */
class OpaqueDeviceLayer
{
public:
    /** Takes a drawing of the whole component (DevicePlacement::deviceBounds() in size) whose pixels
        are opaque at least this far inside its edges. */
    void set(const juce::Image& drawing, int transparentBorder);
    void draw(juce::Graphics&, const DevicePlacement&) const;

private:
    std::vector<DevicePixels> parts;
};

/** A drawing kept in device pixels as a few strips that leave out its empty rows and columns, so
    copying it back costs about the area it covers rather than its bounding box. */
class DeviceStrips
{
public:
    /** Draws `paint` (in component coordinates) over the given component area into a fresh image and
        keeps the parts of it that hold any pixels. */
    void render(const DevicePlacement&, juce::Rectangle<float> area, const std::function<void(juce::Graphics&)>& paint);

    /** Keeps the parts of a drawing in device pixels (its top-left pixel at devicePosition) that hold any
        pixels. */
    void take(const juce::Image& drawing, juce::Point<int> devicePosition);

    void draw(juce::Graphics&, const DevicePlacement&) const;

    /** Blends the strips over an ARGB image holding the component's device pixels from its device origin
        on, with the renderer's own arithmetic for an image copied at full opacity, but without a context. */
    void blendInto(juce::Image& devicePixels) const;

    void clear() { strips.clear(); }

private:
    std::vector<DevicePixels> strips;
};

/** Keeps a panel's whole drawing (with its children) in device pixels and copies it while nothing in
    it repainted: what setBufferedToImage() does, but placed on the device grid, so a panel under the
    editor's fractional scale keeps its edges rather than being resampled. A repaint anywhere in the
    panel draws it again on its next paint; at a placement the copy cannot reproduce, it draws directly. */
class DevicePixelCache : public juce::CachedComponentImage
{
public:
    /** With opaqueInside, the panel fills its whole area with opaque pixels, and the copy keeps its
        inside without alpha (see OpaqueDeviceLayer), which the renderer copies rather than blends. */
    explicit DevicePixelCache(juce::Component& ownerToCache, bool opaqueInside = false)
        : owner(ownerToCache), opaque(opaqueInside)
    {
    }

    void paint(juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>&) override;
    void releaseResources() override;

    /** Something the panel's parent draws over it that can be kept in the copy too: called with each new
        drawing (device pixels, at the placement given) before it is kept, it draws that into part of the
        drawing and returns the part, in whatever terms the parent uses (nothing if it drew nothing). */
    using Finisher = std::function<juce::Rectangle<int>(juce::Image& drawing, const DevicePlacement&)>;
    void setFinisher(Finisher f) { finisher = std::move(f); }

    /** What the finisher reported for the drawing the last paint copied; nothing when that paint drew
        directly. The parent leaves that part out of what it draws over the panel. */
    juce::Rectangle<int> getFinishedArea() const noexcept { return copiedFinishedArea; }

private:
    juce::Component& owner;
    const bool opaque;
    Finisher finisher;
    juce::Rectangle<int> finishedArea, copiedFinishedArea;
    juce::Image image;
    OpaqueDeviceLayer opaqueLayer;
    DevicePlacement placement;
    bool valid = false;
};

/** A component's whole picture composed in device pixels off the window and copied there once. It
    starts each frame as a copy of an unchanging opaque background; what changes is drawn over it with a
    context on the image, and layers kept in strips are blended in directly (DeviceStrips::blendInto),
    several times faster than copying each through the renderer. The window then takes one opaque copy.
    The pixels are those of drawing everything into the window, but along the component's edges, where
    the finished picture rather than each step is taken at the edge's coverage. */
class ComposedFrame
{
public:
    /** Starts a frame at the placement; `paintBackground` (component coordinates) runs again only when
        the placement changed, and must cover the whole component with opaque pixels. Returns the image
        to draw the rest into, whose top-left pixel is the component's device origin. */
    juce::Image& begin(const DevicePlacement&, const std::function<void(juce::Graphics&)>& paintBackground);

    /** Copies the frame begun last into the component's context. */
    void show(juce::Graphics&);

private:
    DevicePlacement placement;
    juce::Image background, frame, shown;
};

/** A drawing copied from device-pixel strips while the look it is drawn from holds still. On a frame
    where its look changed it is drawn directly (something that keeps moving would otherwise pay for a
    layer on every frame); on the next frame with the same look it is drawn into strips, which are
    copied from then on. */
template <typename Look>
class StillLayer
{
public:
    /** Draws `paint` (in component coordinates, covering no more than `area`) or copies its strips;
        without a placement it always draws directly. Given the composed frame `g` draws into, the strips
        are blended straight into that image. */
    void draw(juce::Graphics& g, const std::optional<DevicePlacement>& placement, const Look& look,
              juce::Rectangle<float> area, const std::function<void(juce::Graphics&)>& paint,
              juce::Image* composedFrame = nullptr)
    {
        if (!placement)
        {
            paint(g);
            return;
        }
        if (seen && current == look && where == *placement)
        {
            if (!built)
            {
                strips.render(*placement, area, paint);
                built = true;
            }
            if (composedFrame != nullptr)
                strips.blendInto(*composedFrame);
            else
                strips.draw(g, *placement);
            return;
        }
        reset();
        current = look;
        where = *placement;
        seen = true;
        paint(g);
    }

    void reset()
    {
        seen = built = false;
        strips.clear();
    }

private:
    Look current{};
    DevicePlacement where;
    bool seen = false, built = false;
    DeviceStrips strips;
};
