#include "plugin/ABComparison.h"
#include "plugin/ParameterEdit.h"

/** The slot bookkeeping of a switch, kept in the same undo step as its parameter changes. The undo history
    outlives the editor that owns the comparison, so it only holds a weak reference. */
class ABComparison::SwitchAction : public juce::UndoableAction
{
public:
    SwitchAction(ABComparison& owner, Slot leftBehind)
        : comparison(&owner), leavingB(owner.onB), previous(owner.slots[owner.onB ? 1 : 0]),
          stored(std::move(leftBehind))
    {
    }

    bool perform() override { return apply(stored, !leavingB); }
    bool undo() override { return apply(previous, leavingB); }

private:
    bool apply(const Slot& leavingSlot, bool nowOnB)
    {
        if (auto* owner = comparison.get())
        {
            owner->slots[leavingB ? 1 : 0] = leavingSlot;
            owner->onB = nowOnB;
        }
        return true;
    }

    juce::WeakReference<ABComparison> comparison;
    bool leavingB;
    Slot previous, stored;
};

ABComparison::ABComparison(juce::AudioProcessorValueTreeState& stateToCompare, juce::UndoManager& undo,
                           CurrentPreset& preset)
    : state(stateToCompare), undoManager(undo), currentPreset(preset)
{
    slots[0] = slots[1] = capture();
}

ABComparison::~ABComparison()
{
    masterReference.clear();
}

ABComparison::Slot ABComparison::capture() const
{
    Slot slot;
    for (auto* parameter : state.processor.getParameters())
        slot.values.push_back(parameter->getValue());
    slot.preset = currentPreset.get();
    slot.edited = currentPreset.isEdited();
    return slot;
}

void ABComparison::switchSlot()
{
    ParameterEdit edit(state, undoManager, "A/B Switch");
    undoManager.perform(new SwitchAction(*this, capture()));

    const auto& incoming = slots[onB ? 1 : 0];
    const auto& values = incoming.values;
    const auto& parameters = state.processor.getParameters();
    for (int i = 0; i < parameters.size() && i < (int)values.size(); ++i)
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]))
            if (parameter->getValue() != values[(size_t)i])
                edit.setNormalised(parameter->paramID, values[(size_t)i]);

    // A slot left unedited is its preset as the parameters now stand, even where bringing the values back
    // rounded one of them; an edited one still differs from its preset.
    currentPreset.set(incoming.edited ? incoming.preset : currentPreset.standingNow(incoming.preset), true);
}

void ABComparison::copyToOther()
{
    slots[0] = slots[1] = capture();
}
