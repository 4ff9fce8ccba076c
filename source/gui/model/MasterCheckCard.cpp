/*
 * Keeps the last usable loudness and true-peak readings and turns them into the card's texts,
 * tones and per-target rows through MasterCheck's verdicts. The static layout functions slice a
 * card of any size from the top down into title, readouts, headroom and target rows.
 */
#include "gui/model/MasterCheckCard.h"

void MasterCheckCard::update(float integratedReading, float truePeakReading)
{
    // The previous value is passed in as well, so that a non-finite reading leaves the value shown
    // unchanged.
    integratedLufs = MasterCheck::displayValue(integratedReading, integratedLufs);
    truePeakDbtp = MasterCheck::displayValue(truePeakReading, truePeakDbtp);
}

StatusTone MasterCheckCard::truePeakTone() const noexcept
{
    return MasterCheck::exceedsCeiling(truePeakDbtp) ? StatusTone::warm : StatusTone::good;
}

juce::String MasterCheckCard::headroomText() const
{
    return "Headroom to " + juce::String((int)MasterCheck::kCeilingDbtp) + " dBTP ceiling: "
           + juce::String(MasterCheck::headroomDb(truePeakDbtp), 1) + " dB";
}

// A fail, and any status not listed in the switch, falls through to warm.
StatusTone MasterCheckCard::toneFor(MasterCheck::Status status) noexcept
{
    switch (status)
    {
    case MasterCheck::Status::pass:
        return StatusTone::good;
    case MasterCheck::Status::partial:
        return StatusTone::amber;
    case MasterCheck::Status::fail:
        break;
    }
    return StatusTone::warm;
}

std::array<MasterCheckCard::Row, MasterCheck::kTargets.size()> MasterCheckCard::rows() const
{
    std::array<Row, MasterCheck::kTargets.size()> result;
    for (size_t i = 0; i < result.size(); ++i)
    {
        const auto& target = MasterCheck::kTargets[i];
        const auto verdict = MasterCheck::judge(integratedLufs, truePeakDbtp, target.loudnessLufs);
        result[i] = {target.name, juce::String(target.loudnessLufs, 0) + " LUFS", toneFor(verdict.status),
                     MasterCheck::verdictText(verdict)};
    }
    return result;
}

MasterCheckCard::Layout MasterCheckCard::layout(float width, float height)
{
    Layout l;
    // 14-unit margins on every side, clamped so a card under 28 units gives an empty content area
    // rather than a negative one.
    juce::Rectangle<float> content(14.0f, 14.0f, std::max(width - 28.0f, 0.0f), std::max(height - 28.0f, 0.0f));
    auto take = [&content](float amount) { return content.removeFromTop(std::min(content.getHeight(), amount)); };

    l.title = take(22.0f);
    take(6.0f);
    auto readouts = take(40.0f);
    // The readouts split in half, integrated on the left and true peak on the right, each a
    // 14-unit label above its value.
    auto right = readouts.removeFromRight(readouts.getWidth() / 2.0f);
    auto left = readouts;
    l.integratedLabel = left.removeFromTop(std::min(left.getHeight(), 14.0f));
    l.integratedValue = left;
    l.truePeakLabel = right.removeFromTop(std::min(right.getHeight(), 14.0f));
    l.truePeakValue = right;
    take(4.0f);
    l.headroom = take(16.0f);
    take(6.0f);

    // Each row gets a quarter of what is left, capped at 26: with 80 units left the rows are 20
    // high.
    const float rowHeight = std::min(0.25f * content.getHeight(), 26.0f);
    for (auto& row : l.rows)
        row = take(rowHeight);
    return l;
}

MasterCheckCard::RowLayout MasterCheckCard::layoutRow(juce::Rectangle<float> row)
{
    RowLayout l;
    // Fixed column widths are taken from the left, each clipped to what remains, so a narrow row
    // squeezes the verdict first.
    l.name = row.removeFromLeft(std::min(row.getWidth(), 90.0f));
    l.target = row.removeFromLeft(std::min(row.getWidth(), 74.0f));
    l.light = row.removeFromLeft(std::min(row.getWidth(), 54.0f));
    l.verdict = row;
    return l;
}
