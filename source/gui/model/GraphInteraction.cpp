#include "gui/model/GraphInteraction.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
bool isGainTypeIndex(int type)
{
    return type == 0 || type == 1 || type == 2 || type == 7;
}

int validBand(int band)
{
    return juce::jlimit(0, kNumBands - 1, band);
}
} // namespace

GraphInteraction::GraphInteraction(juce::AudioProcessorValueTreeState& stateToEdit, juce::UndoManager& undo,
                                   NodeSource nodes)
    : state(stateToEdit), undoManager(undo), readNodes(std::move(nodes))
{
}

GraphInteraction::~GraphInteraction()
{
    finishEdits();
}

float GraphInteraction::bandValue(int band, const char* key) const
{
    const auto* value = state.getRawParameterValue(KelvoEQAudioProcessor::bandID(band, key));
    return value != nullptr ? value->load() : 0.0f;
}

bool GraphInteraction::isGainType(int band) const
{
    return isGainTypeIndex((int)bandValue(band, "type"));
}

bool GraphInteraction::isMultiSelected(int band) const noexcept
{
    return band >= 0 && band < kNumBands && multiSelected[(size_t)band];
}

juce::Rectangle<float> GraphInteraction::getLassoArea() const noexcept
{
    return juce::Rectangle<float>(lassoStart, lassoEnd);
}

int GraphInteraction::bandAtPoint(juce::Point<float> position) const
{
    const auto nodes = readNodes();
    int nearest = -1;
    float nearestDistance = kHitRadius;
    for (int band = 0; band < kNumBands; ++band)
    {
        const auto& node = nodes[(size_t)band];
        if (!node.enabled)
            continue;
        const juce::Point<float> centre(mapping.xForFrequency(node.frequency), mapping.yForLevel(node.level));
        const float distance = centre.getDistanceFrom(position);
        // Strictly nearer only, so on equal distance the lower band keeps it.
        if (distance < nearestDistance)
        {
            nearest = band;
            nearestDistance = distance;
        }
    }
    return nearest;
}

int GraphInteraction::firstFreeBand() const
{
    // The parameters, not the engine: the engine follows them only with the next audio block, which may
    // not have run since the last add.
    for (int band = 0; band < kNumBands; ++band)
        if (bandValue(band, "on") <= 0.5f)
            return band;
    return -1;
}

void GraphInteraction::writeNewBand(ParameterEdit& edit, int band, juce::Point<float> position)
{
    edit.set(KelvoEQAudioProcessor::bandID(band, "on"), 1.0f);
    edit.set(KelvoEQAudioProcessor::bandID(band, "freq"), (float)mapping.frequencyForX(position.x));
    edit.set(KelvoEQAudioProcessor::bandID(band, "gain"), (float)mapping.levelForY(position.y));
}

int GraphInteraction::addBand(juce::Point<float> position,
                              const std::function<void(ParameterEdit&, int)>& shape)
{
    finishEdits();
    const int band = firstFreeBand();
    if (band < 0)
        return -1;
    ParameterEdit edit(state, undoManager, "Add Band");
    writeNewBand(edit, band, position);
    if (shape)
        shape(edit, band);
    return band;
}

int GraphInteraction::addBandAt(juce::Point<float> position)
{
    return addBand(position, {});
}

int GraphInteraction::addBellAt(juce::Point<float> position, double frequency, double gainDb, double q)
{
    const int band = addBand(position,
                             [&](ParameterEdit& edit, int added)
                             {
                                 edit.set(KelvoEQAudioProcessor::bandID(added, "type"), 0.0f);
                                 edit.set(KelvoEQAudioProcessor::bandID(added, "freq"), (float)frequency);
                                 edit.set(KelvoEQAudioProcessor::bandID(added, "gain"), (float)gainDb);
                                 edit.set(KelvoEQAudioProcessor::bandID(added, "q"), (float)q);
                             });
    if (band >= 0)
        setSelectedBand(band);
    return band;
}

int GraphInteraction::bandThatIsBell(double frequency, double gainDb, double q) const
{
    // Compared as the parameters store them, so the float round trip of a write (and any snapping to
    // the parameter's steps) still matches, while a band nudged by hand no longer does.
    const auto holds = [this](int band, const char* key, double value)
    {
        const auto* parameter = state.getParameter(KelvoEQAudioProcessor::bandID(band, key));
        return parameter != nullptr &&
               std::abs(parameter->getValue() - parameter->convertTo0to1((float)value)) < 1.0e-4f;
    };
    for (int band = 0; band < kNumBands; ++band)
        if (bandValue(band, "on") > 0.5f && (int)bandValue(band, "type") == 0 &&
            holds(band, "freq", frequency) && holds(band, "gain", gainDb) && holds(band, "q", q))
            return band;
    return -1;
}

int GraphInteraction::selectOrAddBellAt(juce::Point<float> position, double frequency, double gainDb,
                                        double q)
{
    const int existing = bandThatIsBell(frequency, gainDb, q);
    if (existing < 0)
        return addBellAt(position, frequency, gainDb, q);
    finishEdits();
    setSelectedBand(existing);
    return existing;
}

void GraphInteraction::setSelectedBand(int band)
{
    selectedBand = validBand(band);
    multiSelected[(size_t)selectedBand] = true;
    if (onBandSelected)
        onBandSelected(selectedBand);
}

GraphInteraction::DownResult GraphInteraction::pointerDown(juce::Point<float> position, Keys keys)
{
    finishEdits();
    trackPointer(position);
    const int band = hoverBand;

    if (keys.popup)
    {
        // The menu acts on this band, and the panel and the info box show the band being set up, so the
        // next knob turned is the one just configured. As with a plain click, a group member keeps the group.
        if (band >= 0)
        {
            if (!multiSelected[(size_t)band])
                multiSelected.fill(false);
            setSelectedBand(band);
        }
        return {band >= 0, band};
    }

    const auto toggle = [this, band]
    {
        auto& flag = multiSelected[(size_t)band];
        flag = !flag;
        if (flag)
            setSelectedBand(band);
    };

    if (band >= 0)
    {
        if (keys.shift || keys.command)
            toggle();
        else if (!multiSelected[(size_t)band])
        {
            // A plain click on a member of the group keeps the group, so any member can drag it.
            multiSelected.fill(false);
            setSelectedBand(band);
        }
        startBandDrag(band);
    }
    else
    {
        if (!keys.shift && !keys.command)
            multiSelected.fill(false);
        lassoActive = true;
        lassoStart = lassoEnd = position;
    }
    return {};
}

void GraphInteraction::startBandDrag(int band)
{
    dragBand = band;
    for (int k = 0; k < kNumBands; ++k)
    {
        dragStartFreq[(size_t)k] = bandValue(k, "freq");
        dragStartGain[(size_t)k] = bandValue(k, "gain");
    }
    // Vertical movement is measured from where the node is drawn: for a cut or notch that is its response
    // level, not its (unused) gain, so a group led by one does not jump by the difference.
    dragStartLevel = isGainType(band) ? dragStartGain[(size_t)band] : readNodes()[(size_t)band].level;
}

bool GraphInteraction::pointerDrag(juce::Point<float> position, double nowMs)
{
    lastPointer = position;
    if (lassoActive)
    {
        updateLasso(position);
        if (nowMs - lastRepaintMs < kRepaintIntervalMs)
            return false;
        lastRepaintMs = nowMs;
        return true;
    }
    if (dragBand >= 0)
        dragBands(position);
    return false;
}

void GraphInteraction::updateLasso(juce::Point<float> position)
{
    lassoEnd = position;
    const auto area = getLassoArea();
    const auto nodes = readNodes();
    // Bands only join while the rubber band is drawn; shrinking it again deselects nothing.
    for (int band = 0; band < kNumBands; ++band)
    {
        const auto& node = nodes[(size_t)band];
        if (node.enabled &&
            area.contains(mapping.xForFrequency(node.frequency), mapping.yForLevel(node.level)))
            multiSelected[(size_t)band] = true;
    }
}

void GraphInteraction::dragBands(juce::Point<float> position)
{
    const double startFrequency = dragStartFreq[(size_t)dragBand];
    const double ratio = startFrequency > 0.0 ? mapping.frequencyForX(position.x) / startFrequency : 1.0;
    const double gainDelta = mapping.levelForY(position.y) - dragStartLevel;

    int members = 0;
    for (bool flag : multiSelected)
        members += flag ? 1 : 0;
    const bool group = members > 1 && multiSelected[(size_t)dragBand];

    if (dragEdit == nullptr)
        dragEdit = std::make_unique<ParameterEdit>(state, undoManager, group ? "Move Bands" : "Move Band");

    for (int band = 0; band < kNumBands; ++band)
    {
        if (group ? !multiSelected[(size_t)band] : band != dragBand)
            continue;
        // Each band moves from where it was at mouse-down, so a long drag never drifts.
        dragEdit->set(KelvoEQAudioProcessor::bandID(band, "freq"),
                      (float)juce::jlimit(20.0, 20000.0, dragStartFreq[(size_t)band] * ratio));
        if (isGainType(band))
            dragEdit->set(KelvoEQAudioProcessor::bandID(band, "gain"),
                          (float)juce::jlimit(-30.0, 30.0, dragStartGain[(size_t)band] + gainDelta));
    }
}

void GraphInteraction::pointerUp()
{
    dragEdit.reset();
    dragBand = -1;
    lassoActive = false;
    // Where the pointer was let go: over the node it brought along, or over empty space after a rubber band.
    trackPointer(lastPointer);
}

void GraphInteraction::pointerMove(juce::Point<float> position)
{
    trackPointer(position);
}

void GraphInteraction::trackPointer(juce::Point<float> position)
{
    lastPointer = position;
    hoverBand = bandAtPoint(position);
}

void GraphInteraction::pointerExit()
{
    hoverBand = -1;
    lastPointer = {-1.0f, -1.0f};
}

int GraphInteraction::doubleClick(juce::Point<float> position, double nowMs)
{
    // A fast double-double-click arrives as two double clicks: the second must not add a second band.
    if (nowMs - lastBandAddMs < kDoubleClickGuardMs)
        return -1;
    lastBandAddMs = nowMs;

    if (bandAtPoint(position) >= 0)
        return -1;
    const int band = addBandAt(position);
    if (band >= 0)
        setSelectedBand(band);
    // The new node is where the pointer is, once the graph shows it (the timer looks again until then).
    trackPointer(position);
    return band;
}

bool GraphInteraction::wheel(juce::Point<float> position, float deltaY, double nowMs)
{
    int band = bandAtPoint(position);
    if (band < 0)
        band = selectedBand;
    if (band < 0 || !std::isfinite(deltaY))
        return false;

    endIdleWheelMovement(nowMs);
    if (wheelEdit != nullptr && band != wheelBand)
        wheelEdit.reset();
    if (wheelEdit == nullptr)
    {
        finishEdits();
        wheelEdit = std::make_unique<ParameterEdit>(state, undoManager, "Change Q");
        wheelBand = band;
    }
    lastWheelMs = nowMs;

    const double q = bandValue(band, "q") * (1.0 + 1.5 * deltaY);
    return wheelEdit->set(KelvoEQAudioProcessor::bandID(band, "q"),
                          (float)juce::jlimit<double>(kMinQ, kMaxQ, q));
}

void GraphInteraction::endIdleWheelMovement(double nowMs)
{
    if (wheelEdit != nullptr && nowMs - lastWheelMs >= kWheelIdleMs)
        wheelEdit.reset();
}

bool GraphInteraction::tick(double nowMs)
{
    endIdleWheelMovement(nowMs);

    // Nodes move without the pointer moving: the one under it is found again. Not during a drag or a
    // rubber band, which keep the node they have (or none).
    if (dragBand >= 0 || lassoActive || lastPointer == juce::Point<float>(-1.0f, -1.0f))
        return false;
    const int before = hoverBand;
    hoverBand = bandAtPoint(lastPointer);
    return hoverBand != before;
}

void GraphInteraction::finishEdits()
{
    dragEdit.reset();
    wheelEdit.reset();
}

bool GraphInteraction::keyPressed(Key key, Keys keys)
{
    if (keys.shift || keys.command || keys.alt)
        return false;

    if (key == Key::escape)
    {
        multiSelected.fill(false);
        return true;
    }
    if (key != Key::remove)
        return false;

    int flagged = 0;
    for (bool flag : multiSelected)
        flagged += flag ? 1 : 0;
    if (flagged == 0)
        return false;

    finishEdits();
    ParameterEdit edit(state, undoManager, flagged > 1 ? "Delete Bands" : "Delete Band");
    for (int band = 0; band < kNumBands; ++band)
    {
        if (!multiSelected[(size_t)band])
            continue;
        edit.set(KelvoEQAudioProcessor::bandID(band, "on"), 0.0f);
        multiSelected[(size_t)band] = false;
    }
    return true;
}

BandMenuModel::BandSettings GraphInteraction::menuSettings(int band) const
{
    band = validBand(band);
    BandMenuModel::BandSettings settings;
    settings.type = (int)bandValue(band, "type");
    settings.slopeIndex = (int)bandValue(band, "slope");
    settings.channel = (int)bandValue(band, "chan");
    settings.dynamic = bandValue(band, "dyn") > 0.5f;
    settings.solo = bandValue(band, "solo") > 0.5f;
    settings.externalTrigger = bandValue(band, "extsc") > 0.5f;
    return settings;
}

void GraphInteraction::applyMenuChoice(int band, int menuId)
{
    if (band < 0 || band >= kNumBands)
        return;
    const auto settings = menuSettings(band);
    const auto name = BandMenuModel::actionName(menuId, settings);
    if (name.isEmpty())
        return;

    if (menuId == BandMenuModel::kReset)
    {
        resetBand(band);
        return;
    }

    finishEdits();
    ParameterEdit edit(state, undoManager, name);
    const auto write = [&](const char* key, float value)
    { edit.set(KelvoEQAudioProcessor::bandID(band, key), value); };

    using namespace BandMenuModel;
    if (menuId >= kFirstChannel)
        write("chan", (float)(menuId - kFirstChannel));
    else if (menuId >= kFirstSlope)
        write("slope", (float)(menuId - kFirstSlope));
    else if (menuId >= kFirstType)
        write("type", (float)(menuId - kFirstType));
    else if (menuId == kToggleDynamic)
        write("dyn", settings.dynamic ? 0.0f : 1.0f);
    else if (menuId == kDelete)
        write("on", 0.0f);
    else if (menuId == kToggleSolo)
        write("solo", settings.solo ? 0.0f : 1.0f);
    else if (menuId == kToggleTrigger)
        write("extsc", settings.externalTrigger ? 0.0f : 1.0f);
}

void GraphInteraction::resetBand(int band)
{
    if (band < 0 || band >= kNumBands)
        return;
    finishEdits();
    ParameterEdit edit(state, undoManager, "Reset Band");
    const std::pair<const char*, float> defaults[] = {{"type", 0.0f},     {"freq", 1000.0f}, {"gain", 0.0f},
                                                      {"q", 0.70710677f}, {"slope", 1.0f},   {"chan", 0.0f},
                                                      {"dyn", 0.0f}};
    for (const auto& [key, value] : defaults)
        edit.set(KelvoEQAudioProcessor::bandID(band, key), value);
}
