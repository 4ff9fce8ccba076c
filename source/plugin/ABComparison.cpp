#include "plugin/ABComparison.h"
#include "plugin/ParameterEdit.h"

/** The slot bookkeeping of a switch, kept in the same undo step as its parameter changes. The undo history
    outlives the editor that owns the comparison, so it only holds a weak reference. */
class ABComparison::SwitchAction : public juce::UndoableAction
{
public:
    SwitchAction(ABComparison& owner, Values leftBehind)
        : comparison(&owner), leavingB(owner.onB), previous(owner.slots[owner.onB ? 1 : 0]),
          stored(std::move(leftBehind))
    {
    }

    bool perform() override { return apply(stored, !leavingB); }
    bool undo() override { return apply(previous, leavingB); }

private:
    bool apply(const Values& leavingSlot, bool nowOnB)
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
    Values previous, stored;
};

ABComparison::ABComparison(juce::AudioProcessorValueTreeState& stateToCompare, juce::UndoManager& undo)
    : state(stateToCompare), undoManager(undo)
{
    slots[0] = slots[1] = capture();
}

ABComparison::~ABComparison()
{
    masterReference.clear();
}

ABComparison::Values ABComparison::capture() const
{
    Values values;
    for (auto* parameter : state.processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

void ABComparison::switchSlot()
{
    ParameterEdit edit(state, undoManager, "A/B Switch");
    undoManager.perform(new SwitchAction(*this, capture()));

    const auto& incoming = slots[onB ? 1 : 0];
    const auto& parameters = state.processor.getParameters();
    for (int i = 0; i < parameters.size() && i < (int)incoming.size(); ++i)
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]))
            if (parameter->getValue() != incoming[(size_t)i])
                edit.setNormalised(parameter->paramID, incoming[(size_t)i]);
}

void ABComparison::copyToOther()
{
    slots[0] = slots[1] = capture();
}
