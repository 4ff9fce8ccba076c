#include "presets/CurrentPreset.h"

/** A change of the current preset inside an undo step. The history may outlive the preset it names (a
    test's, or during teardown), so it holds a weak reference. */
class CurrentPreset::Change : public juce::UndoableAction
{
public:
    Change(CurrentPreset& owner, Identity before, Identity after)
        : preset(&owner), previous(std::move(before)), next(std::move(after))
    {
    }

    bool perform() override { return apply(next); }
    bool undo() override { return apply(previous); }

private:
    bool apply(const Identity& identity)
    {
        if (auto* owner = preset.get())
            owner->apply(identity);
        return true;
    }

    juce::WeakReference<CurrentPreset> preset;
    Identity previous, next;
};

bool CurrentPreset::Identity::operator==(const Identity& other) const
{
    return name == other.name && factoryIndex == other.factoryIndex && file == other.file &&
           cleanFingerprint == other.cleanFingerprint;
}

CurrentPreset::CurrentPreset(juce::AudioProcessorValueTreeState& stateToName, juce::UndoManager& undo)
    : state(stateToName), undoManager(undo)
{
}

CurrentPreset::~CurrentPreset()
{
    masterReference.clear();
}

juce::uint64 CurrentPreset::fingerprint(juce::AudioProcessorValueTreeState& stateToPrint)
{
    return (juce::uint64)stateToPrint.copyState().toXmlString().hashCode64();
}

CurrentPreset::Identity CurrentPreset::standingNow(Identity identity) const
{
    identity.cleanFingerprint = fingerprint(state);
    return identity;
}

void CurrentPreset::set(const Identity& identity, bool recordUndo)
{
    const auto before = get();
    if (identity == before)
        return;
    if (recordUndo)
        undoManager.perform(new Change(*this, before, identity));
    else
        apply(identity);
}

void CurrentPreset::apply(const Identity& identity)
{
    current = identity;
    restoredStatesWhenSet = restoredStates.load();
}

const CurrentPreset::Identity& CurrentPreset::get() const noexcept
{
    static const Identity none;
    return restoredStatesWhenSet == restoredStates.load() ? current : none;
}

bool CurrentPreset::isEdited() const
{
    const auto& identity = get();
    return identity.name.isNotEmpty() && fingerprint(state) != identity.cleanFingerprint;
}

juce::String CurrentPreset::displayText() const
{
    return displayText(get().name, isEdited());
}

juce::String CurrentPreset::displayText(const juce::String& name, bool edited)
{
    if (name.isEmpty())
        return {};
    return edited ? name + " " + juce::String::charToString((juce::juce_wchar)0x2022) : name;
}
