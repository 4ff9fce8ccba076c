#pragma once

#include "EditorTestSupport.h"

/** Synthesised input for editor components: mouse events built as the framework's peer would build them,
    delivered straight to the component's handlers. */
namespace editortest
{
inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> position,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                   int clicks = 1, juce::Point<float> downPosition = {-1.0f, -1.0f})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            downPosition.x < 0.0f ? position : downPosition, now, clicks, false);
}

inline void click(juce::Component& c, juce::Point<float> at, juce::ModifierKeys extra = {})
{
    const auto mods = extra.withFlags(juce::ModifierKeys::leftButtonModifier);
    c.mouseDown(mouseEvent(c, at, mods));
    c.mouseUp(mouseEvent(c, at, extra));
}

/** A press at `from`, moves through `via` to `to`, and a release. */
inline void drag(juce::Component& c, juce::Point<float> from, juce::Point<float> to,
                 juce::ModifierKeys extra = {}, std::initializer_list<juce::Point<float>> via = {})
{
    const auto mods = extra.withFlags(juce::ModifierKeys::leftButtonModifier);
    c.mouseDown(mouseEvent(c, from, mods));
    for (auto p : via)
        c.mouseDrag(mouseEvent(c, p, mods, 1, from));
    c.mouseDrag(mouseEvent(c, to, mods, 1, from));
    c.mouseUp(mouseEvent(c, to, extra, 1, from));
}

inline void doubleClick(juce::Component& c, juce::Point<float> at)
{
    c.mouseDoubleClick(mouseEvent(c, at, juce::ModifierKeys::leftButtonModifier, 2));
}

inline void wheel(juce::Component& c, juce::Point<float> at, float deltaY)
{
    juce::MouseWheelDetails details{};
    details.deltaY = deltaY;
    c.mouseWheelMove(mouseEvent(c, at, {}), details);
}

/** A key press as the framework's peer delivers it: to the focused component first, then up its parents
    until one uses it. True when one did. */
inline bool pressKey(juce::Component& focused, const juce::KeyPress& key)
{
    for (auto* c = &focused; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed(key))
            return true;
    return false;
}

/** Runs one audio block, so the engine stands on the current parameters, as it does while audio plays. */
inline void settle(KelvoEQAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

/** The names of the undo steps, oldest first. */
inline juce::StringArray undoSteps(const juce::UndoManager& undo)
{
    juce::StringArray names;
    for (const auto& name : undo.getUndoDescriptions())
        names.insert(0, name);
    return names;
}
} // namespace editortest
