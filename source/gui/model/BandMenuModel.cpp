/*
 * build lists the type, slope and channel choices as submenu entries, ticking the current one,
 * with ids offset from kFirstType, kFirstSlope and kFirstChannel. It then adds the top-level
 * actions, whose wording flips with the band's state. actionName maps the same ids back to
 * undo-step names.
 */
#include "gui/model/BandMenuModel.h"
#include "plugin/ParameterTables.h"

namespace BandMenuModel
{
namespace
{
// Slope entries are enabled only for these two types.
bool isCutType(int type)
{
    return type == 3 || type == 4;
}
} // namespace

std::vector<Entry> build(const BandSettings& band)
{
    std::vector<Entry> entries;
    // Type t gets id kFirstType + t, so the third name is 102. It is ticked when t equals
    // band.type.
    for (int t = 0; t < kTypeNames.size(); ++t)
        entries.push_back({kFirstType + t, kTypeNames[t], "Type", t == band.type, true});
    for (int s = 0; s < kSlopeNames.size(); ++s)
        entries.push_back(
            {kFirstSlope + s, kSlopeNames[s], "Slope", s == band.slopeIndex, isCutType(band.type)});
    for (int c = 0; c < kBandChannelNames.size(); ++c)
        entries.push_back({kFirstChannel + c, kBandChannelNames[c], "Channel", c == band.channel, true});

    // A default Entry has id 0, which marks a separator.
    entries.push_back({});
    entries.push_back({kReset, "Reset band"});
    entries.push_back({kToggleDynamic, band.dynamic ? "Disable dynamic" : "Enable dynamic"});
    // The trigger choice is disabled unless the band's dynamics are on.
    entries.push_back(
        {kToggleTrigger,
         band.externalTrigger ? "Trigger: Internal (main signal)" : "Trigger: External sidechain input",
         {},
         false,
         band.dynamic});
    entries.push_back(
        {kToggleSolo, band.solo ? "Un-solo (band audition)" : "Solo: audition this band's effect"});
    entries.push_back({});
    entries.push_back({kDelete, "Delete (disable)"});
    return entries;
}

juce::String actionName(int id, const BandSettings& band)
{
    // Each range is bounded by its table's size. For example, id 201 maps to kSlopeNames[1].
    if (id >= kFirstType && id < kFirstType + kTypeNames.size())
        return "Band Type: " + kTypeNames[id - kFirstType];
    if (id >= kFirstSlope && id < kFirstSlope + kSlopeNames.size())
        return "Band Slope: " + kSlopeNames[id - kFirstSlope];
    if (id >= kFirstChannel && id < kFirstChannel + kBandChannelNames.size())
        return "Band Channel: " + kBandChannelNames[id - kFirstChannel];

    switch (id)
    {
    case kReset:
        return "Reset Band";
    case kToggleDynamic:
        return band.dynamic ? "Disable Dynamic" : "Enable Dynamic";
    case kToggleTrigger:
        return band.externalTrigger ? "Trigger: Internal" : "Trigger: External Sidechain";
    case kToggleSolo:
        return band.solo ? "Un-solo Band" : "Solo Band";
    case kDelete:
        return "Delete Band";
    // Separators (id 0) and any other unknown id get an empty name.
    default:
        return {};
    }
}
} // namespace BandMenuModel
