/*
 * Caches what components paint as images at physical pixel resolution and puts them back onto the
 * window pixel for pixel. DevicePlacement holds a component's scale and sub-pixel offset on the
 * device, and the other types draw through its drawInto and copy back through its copyBack.
 * OpaqueDeviceLayer splits a drawing into an opaque core and a transparent border. DeviceStrips
 * keeps only the covered parts of a drawing as strips. ComposedFrame starts each frame from a
 * cached background, and DevicePixelCache redraws a component into its image only when invalidated
 * or when its placement changes.
 */
#include "gui/paint/DeviceLayer.h"
#include "gui/paint/PixelRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::optional<DevicePlacement> DevicePlacement::of(const juce::Component& component, juce::Graphics& g)
{
    // With nothing to place, DevicePixelCache::paint paints the component directly instead.
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return std::nullopt;

    // Component to device: each level's position, then its transform, as the framework paints them.
    // Whole-pixel offsets do not matter; the scale and the fraction of a pixel in the offset do.
    juce::AffineTransform toDevice;
    // Walks from the component up to the top level, applying its own offset first and each
    // parent's after it, so the result maps component coordinates to the window.
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
    {
        toDevice = toDevice.translated((float)c->getX(), (float)c->getY());
        if (c->isTransformed())
            toDevice = toDevice.followedBy(c->getTransform());
    }
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Only a pure scale equal to the context's physical scale can be copied pixel for pixel; any
    // rotation, shear or other scale gives nullopt. The 1e-5 tolerance absorbs float error from
    // chaining the transforms.
    if (toDevice.mat01 != 0.0f || toDevice.mat10 != 0.0f || std::abs(toDevice.mat00 - scale) > 1.0e-5f ||
        std::abs(toDevice.mat11 - scale) > 1.0e-5f)
        return std::nullopt;

    const juce::Point<float> origin(toDevice.getTranslationX(), toDevice.getTranslationY());
    DevicePlacement placement;
    placement.scale = scale;
    // Only the fraction of the device origin is kept: an origin at 10.5, 3.0 gives a fraction of
    // 0.5, 0.0.
    placement.fraction = {origin.x - std::floor(origin.x), origin.y - std::floor(origin.y)};
    placement.componentBounds = component.getLocalBounds();
    return placement;
}

juce::Rectangle<int> DevicePlacement::deviceArea(juce::Rectangle<float> area) const
{
    // Device coordinates are taken relative to the component's whole-pixel origin, with one spare
    // pixel on each side for antialiased edges. At scale 2 and fraction 0.5, x from 1 to 3 becomes
    // 2.5 to 6.5, expands to 1.5 to 7.5, and covers columns 1 to 8.
    const auto device = (area * scale).translated(fraction.x, fraction.y).expanded(1.0f);
    return device.getSmallestIntegerContainer();
}

juce::Rectangle<int> DevicePlacement::deviceBounds() const
{
    // Width 100 at scale 1.5 with fraction 0.5 gives ceil(150.5) + 1 = 152 columns.
    return {0, 0, (int)std::ceil(fraction.x + (float)componentBounds.getWidth() * scale) + 1,
            (int)std::ceil(fraction.y + (float)componentBounds.getHeight() * scale) + 1};
}

void DevicePlacement::drawInto(juce::Graphics& layer, juce::Point<int> devicePosition) const
{
    // Maps component coordinates into an image whose top left sits at devicePosition on the device
    // grid; copyBack applies the inverse of this transform.
    layer.addTransform(juce::AffineTransform::scale(scale).translated(fraction - devicePosition.toFloat()));
}

void DevicePlacement::copyBack(juce::Graphics& g, const juce::Image& image, juce::Point<int> devicePosition) const
{
    // Lands pixel for pixel on the device grid: the framework copies a whole-pixel translation as is,
    // and low quality makes it round the last bit of float error instead of resampling. Images are drawn
    // with the current colour's opacity, so that goes back to opaque.
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image, juce::AffineTransform::translation(devicePosition.toFloat() - fraction).scaled(1.0f / scale));
}

void OpaqueDeviceLayer::set(const juce::Image& drawing, int transparentBorder)
{
    parts.clear();
    const auto all = drawing.getBounds();
    const auto inside = all.reduced(transparentBorder);
    // With a border as wide as the drawing there is no core, so the whole drawing stays a single
    // part, alpha included, at 0, 0.
    if (inside.isEmpty())
    {
        parts.push_back({drawing, {}});
        return;
    }
    // Converting to RGB drops the core's alpha, so it is copied rather than blended, whatever its
    // pixels held.
    parts.push_back({drawing.getClippedImage(inside).convertedToFormat(juce::Image::RGB), inside.getPosition()});
    // Full-width top and bottom bands, then left and right pieces only as tall as the core, so no
    // pixel belongs to two parts. A 100 by 50 drawing with border 2 gives 100x2, 100x2, 2x46 and
    // 2x46.
    const juce::Rectangle<int> border[]{all.withBottom(inside.getY()), all.withTop(inside.getBottom()),
                                         {0, inside.getY(), inside.getX(), inside.getHeight()},
                                         inside.withLeft(inside.getRight()).withRight(all.getRight())};
    for (const auto& area : border)
        if (!area.isEmpty())
            parts.push_back({drawing.getClippedImage(area).createCopy(), area.getPosition()});
}

void OpaqueDeviceLayer::draw(juce::Graphics& g, const DevicePlacement& placement) const
{
    for (const auto& part : parts)
        placement.copyBack(g, part.pixels, part.devicePosition);
}

void DeviceStrips::render(const DevicePlacement& placement, juce::Rectangle<float> area,
                          const std::function<void(juce::Graphics&)>& paint)
{
    strips.clear();
    // Clipped to the component's device bounds so nothing is kept outside the cached area.
    const auto bounds = placement.deviceArea(area).getIntersection(placement.deviceBounds());
    if (bounds.isEmpty())
        return;

    // Cleared to transparent, so alpha 0 marks every pixel that paint leaves untouched, which is
    // what take reads.
    juce::Image image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics layer(image);
        placement.drawInto(layer, bounds.getPosition());
        paint(layer);
    }
    take(image, bounds.getPosition());
}

void DeviceStrips::take(const juce::Image& image, juce::Point<int> devicePosition)
{
    strips.clear();
    // The covered columns of every few rows, as runs that leave out wide gaps (dynamic zones and band
    // fills stand apart across the width); a run grows the strip above it downwards while that wastes
    // less copying than another copy call costs. Strips never overlap: a pixel copied twice would be
    // blended twice.
    constexpr int rowsPerBlock = 4;
    constexpr int mergeSlackPixels = 2048;
    // With these numbers gapColumns is 128, so covered columns about 128 apart still join one run.
    constexpr int gapColumns = mergeSlackPixels / (4 * rowsPerBlock);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const int width = image.getWidth();

    // coveredArea sums the areas of the runs merged in, so the box's area minus it is the waste;
    // grown marks a strip that took a run in the current block.
    struct Strip
    {
        juce::Rectangle<int> area;
        int coveredArea = 0;
        bool grown = false;
    };
    std::vector<Strip> open;
    std::vector<juce::Rectangle<int>> done, runs;
    std::vector<char> covered((size_t)width);

    // The merged box is allowed to contain its own strip and its own run, so those two are
    // skipped; anything else it touches blocks the merge.
    auto overlapsAny = [&](juce::Rectangle<int> candidate, const Strip* self, const juce::Rectangle<int>* ownRun) {
        for (const auto& r : done)
            if (r.intersects(candidate))
                return true;
        for (const auto& o : open)
            if (&o != self && o.area.intersects(candidate))
                return true;
        for (const auto& r : runs)
            if (&r != ownRun && r.intersects(candidate))
                return true;
        return false;
    };

    for (int y0 = 0; y0 < image.getHeight(); y0 += rowsPerBlock)
    {
        const int y1 = juce::jmin(image.getHeight(), y0 + rowsPerBlock);
        // A column counts as covered for the whole block if any of its rows has nonzero alpha.
        std::fill(covered.begin(), covered.end(), 0);
        for (int y = y0; y < y1; ++y)
        {
            // render creates the image as ARGB, so each row can be read as PixelARGB.
            const auto* row = reinterpret_cast<const juce::PixelARGB*>(data.getLinePointer(y));
            for (int x = 0; x < width; ++x)
                covered[(size_t)x] |= (char)(row[x].getAlpha() != 0);
        }
        runs.clear();
        for (int x = 0; x < width;)
        {
            if (!covered[(size_t)x])
            {
                ++x;
                continue;
            }
            int end = x + 1;
            // The run extends over covered columns while the gap since the last covered one stays
            // within gapColumns, and it ends just after that column. With columns 0, 50 and 300
            // covered, the run is 0 to 51 and 300 starts a new one.
            for (int gapEnd = end; gapEnd < width && gapEnd - end <= gapColumns; ++gapEnd)
                if (covered[(size_t)gapEnd])
                    end = gapEnd + 1;
            runs.push_back({x, y0, end - x, y1 - y0});
            x = end;
        }

        for (auto& o : open)
            o.grown = false;
        std::vector<Strip> started;
        for (const auto& run : runs)
        {
            Strip* above = nullptr;
            int aboveCount = 0;
            // Counts the open strips that share columns with the run; a run merges only when
            // exactly one lies above it and that strip has not grown in this block, so no strip
            // ever takes two runs of one block.
            for (auto& o : open)
                if (o.area.getX() < run.getRight() && run.getX() < o.area.getRight())
                {
                    above = &o;
                    ++aboveCount;
                }
            const int runArea = run.getWidth() * run.getHeight();
            if (aboveCount == 1 && !above->grown)
            {
                const auto merged = above->area.getUnion(run);
                // Merges only while the waste stays within mergeSlackPixels. A 100x4 strip
                // covering 400 pixels, with a 100x4 run under it, unions to 100x8 = 800, which is
                // within 400 + 400 + 2048, so the strip grows.
                if (merged.getWidth() * merged.getHeight() <= above->coveredArea + runArea + mergeSlackPixels &&
                    !overlapsAny(merged, above, &run))
                {
                    above->area = merged;
                    above->coveredArea += runArea;
                    above->grown = true;
                    continue;
                }
            }
            // New strips join open only after the loop, so the pointers held into open stay valid
            // and no run merges into a strip begun in the same block.
            started.push_back({run, runArea, true});
        }
        // A strip that took no run in this block can never grow again, because strips only grow
        // down from the block just above, so it is finished.
        for (auto it = open.begin(); it != open.end();)
            if (it->grown)
                ++it;
            else
            {
                done.push_back(it->area);
                it = open.erase(it);
            }
        open.insert(open.end(), started.begin(), started.end());
    }
    // Strips still open after the last block are finished as well.
    for (const auto& o : open)
        done.push_back(o.area);

    // Copies of their own, so the strips hold only the covered pixels, not the whole drawing area.
    for (const auto& strip : done)
        strips.push_back({image.getClippedImage(strip).createCopy(), devicePosition + strip.getPosition()});
}

void DeviceStrips::draw(juce::Graphics& g, const DevicePlacement& placement) const
{
    for (const auto& strip : strips)
        placement.copyBack(g, strip.pixels, strip.devicePosition);
}

namespace
{
juce::Image softwareImage(juce::Image::PixelFormat format, juce::Rectangle<int> size)
{
    return juce::Image(format, size.getWidth(), size.getHeight(), false, juce::SoftwareImageType());
}
} // namespace

void DeviceStrips::blendInto(juce::Image& devicePixels) const
{
    const juce::Image::BitmapData dest(devicePixels, juce::Image::BitmapData::readWrite);
    for (const auto& strip : strips)
    {
        // Strip positions are in device pixels, so shifting the bounds gives the destination; any
        // part outside devicePixels is skipped.
        const auto area = strip.pixels.getBounds().translated(strip.devicePosition.x, strip.devicePosition.y)
                              .getIntersection(devicePixels.getBounds());
        if (area.isEmpty())
            continue;
        const juce::Image::BitmapData src(strip.pixels, juce::Image::BitmapData::readOnly);
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            // The source pixel is the destination's position less the strip's position.
            const auto* from = src.getPixelPointer(area.getX() - strip.devicePosition.x, y - strip.devicePosition.y);
            PixelRows::blendOver(reinterpret_cast<juce::uint32*>(dest.getPixelPointer(area.getX(), y)),
                                 reinterpret_cast<const juce::uint32*>(from), (size_t)area.getWidth());
        }
    }
}

juce::Image& ComposedFrame::begin(const DevicePlacement& where, const std::function<void(juce::Graphics&)>& paintBackground)
{
    // The background, frame and shown images are redrawn and reallocated only on the first call or
    // when the placement differs; otherwise they are reused as they are.
    const auto device = where.deviceBounds();
    if (background.isNull() || placement != where)
    {
        background = softwareImage(juce::Image::ARGB, device);
        // softwareImage leaves the pixels uncleared, so the background is cleared before it is
        // drawn.
        background.clear(device);
        {
            juce::Graphics layer(background);
            where.drawInto(layer, {});
            paintBackground(layer);
        }
        frame = softwareImage(juce::Image::ARGB, device);
        shown = softwareImage(juce::Image::RGB, device);
        placement = where;
    }
    // Each frame starts from the background's pixels, without drawing it again.
    const juce::Image::BitmapData from(background, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(frame, juce::Image::BitmapData::writeOnly);
    // Copied row by row through the line pointers, so each image's own row stride is respected.
    for (int y = 0; y < device.getHeight(); ++y)
        std::memcpy(to.getLinePointer(y), from.getLinePointer(y), (size_t)device.getWidth() * sizeof(juce::uint32));
    return frame;
}

void ComposedFrame::show(juce::Graphics& g)
{
    // Before the first begin there is no frame to show.
    if (frame.isNull())
        return;
    // Opaque throughout, so it goes to the window without alpha, which the renderer copies rather than
    // blends: the same pixels, as an opaque pixel replaces what it is drawn over.
    const juce::Image::BitmapData from(frame, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(shown, juce::Image::BitmapData::writeOnly);
    // opaqueToRGB writes each ARGB row into the RGB image's layout.
    for (int y = 0; y < from.height; ++y)
        PixelRows::opaqueToRGB(to.getLinePointer(y), reinterpret_cast<const juce::uint32*>(from.getLinePointer(y)),
                               (size_t)from.width);
    placement.copyBack(g, shown, {});
}

void DevicePixelCache::paint(juce::Graphics& g)
{
    const auto current = DevicePlacement::of(owner, g);
    // Without a pixel-exact placement there is no cache: the component paints straight into g, and
    // copiedFinishedArea is cleared.
    if (!current)
    {
        copiedFinishedArea = {};
        owner.paintEntireComponent(g, false);
        return;
    }
    // Repaints only when invalidated, never drawn, or placed at a different scale or sub-pixel
    // offset; otherwise the cached pixels are put back as they are.
    if (!valid || image.isNull() || placement != *current)
    {
        const auto device = current->deviceBounds();
        // A new image is made only when the device size changes; otherwise the old one is cleared
        // so stale pixels cannot show through transparent areas.
        if (image.isNull() || image.getBounds() != device)
            image = juce::Image(juce::Image::ARGB, device.getWidth(), device.getHeight(), true, juce::SoftwareImageType());
        else
            image.clear(image.getBounds());
        juce::Graphics layer(image);
        current->drawInto(layer, {});
        // deviceBounds runs a pixel past the scaled component, so the clip keeps painting inside
        // the component's own bounds.
        layer.reduceClipRegion(owner.getLocalBounds());
        // The true argument ignores the component's alpha level while painting into the cache.
        owner.paintEntireComponent(layer, true);
        placement = *current;
        valid = true;
        // If a finisher is set, it gets the fresh image and placement, and the rectangle it
        // returns is kept; without one the area is empty.
        finishedArea = finisher ? finisher(image, *current) : juce::Rectangle<int>();
        if (opaque)
            // Only the pixels its edges cut through keep their alpha.
            opaqueLayer.set(image, 2);
    }
    // Set on every cached paint, including when the image is reused.
    copiedFinishedArea = finishedArea;
    if (opaque)
        opaqueLayer.draw(g, *current);
    else
        current->copyBack(g, image, {});
}

bool DevicePixelCache::invalidateAll()
{
    valid = false;
    return true;
}

// The rectangle is ignored because the next paint redraws the whole cached image.
bool DevicePixelCache::invalidate(const juce::Rectangle<int>&)
{
    valid = false;
    return true;
}

void DevicePixelCache::releaseResources()
{
    // Frees the pixel memory; the next paint allocates it again.
    image = {};
    opaqueLayer = {};
    valid = false;
}
