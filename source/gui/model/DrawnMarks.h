#pragma once

#include "gui/model/Lettering.h"

#include <vector>

/** What a part of the editor draws where, in its own coordinates: its texts, its dots (lights, glints,
    knobs with their rings) and its lines (separators, rules, the edges of boxes). Every panel reports
    its marks from the same layout its paint uses; the editor's geometry checks gather them and require
    that no text crosses another text, a dot or a line. */
class DrawnMarks
{
public:
    enum class Kind
    {
        text,
        dot,
        line
    };

    struct Mark
    {
        Kind kind;
        juce::Rectangle<float> bounds;
        juce::String name;
    };

    void text(const Lettering& lettering) { text(lettering.text, lettering.bounds()); }
    void text(const juce::String& name, juce::Rectangle<float> bounds) { add(Kind::text, bounds, name); }
    void dot(const juce::String& name, juce::Rectangle<float> bounds) { add(Kind::dot, bounds, name); }
    void line(const juce::String& name, juce::Rectangle<float> bounds) { add(Kind::line, bounds, name); }

    /** The four edges of a box outlined with a stroke of the given thickness (centred on the box's edge). */
    void outline(const juce::String& name, juce::Rectangle<float> box, float thickness);

    /** Another part's marks, each mapped into these coordinates. */
    template <typename Mapping>
    void addMapped(const DrawnMarks& other, Mapping&& map)
    {
        for (const auto& mark : other.marks)
            add(mark.kind, map(mark.bounds), mark.name);
    }

    const std::vector<Mark>& all() const noexcept { return marks; }

private:
    void add(Kind kind, juce::Rectangle<float> bounds, const juce::String& name)
    {
        if (!bounds.isEmpty())
            marks.push_back({kind, bounds, name});
    }

    std::vector<Mark> marks;
};

/** A component whose paint draws marks of its own (the panels): it reports them for the geometry checks. */
class MarkSource
{
public:
    virtual ~MarkSource() = default;
    virtual void addMarks(DrawnMarks&) const = 0;
};
