#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The menu record of one factory preset. */
struct FactoryPresetEntry
{
    juce::String name;
    juce::String category;    // "Presets" when the document has none
    juce::String description; // empty when the document has none

    static FactoryPresetEntry fromDocument(const juce::var& document);
};

/** The factory presets compiled into the plug-in, in library order.

    Needs nothing but the embedded resources (no parameters, no message loop), so command-line tools can
    list presets and resolve names typed by a user with the same data the editor's menu shows.
*/
class FactoryPresetLibrary
{
public:
    /** Parses the embedded documents once. */
    FactoryPresetLibrary();

    /** The factory documents in resource order, with their "name"s index-aligned in `names`.
        A resource that is not a JSON object is left out and its successors move up. */
    static juce::Array<juce::var> loadDocuments(juce::StringArray& names);

    int size() const noexcept { return (int)entries.size(); }

    /** 0-based; the menu shows entry k as item k + 1. */
    const FactoryPresetEntry& entry(int index) const { return entries.at((size_t)index); }
    const juce::var& document(int index) const { return documents.getReference(index); }

    /** Index of the preset with this name, ignoring case and surrounding white space; -1 when none. */
    int indexOf(const juce::String& name) const;

    /** Up to `maxCount` preset names that resemble `name`, best first: names containing the typed text come
        first, then names by edit distance (ties in library order). Names too far away to be a plausible
        typo are left out, so the result can be empty. */
    juce::StringArray closestNames(const juce::String& name, int maxCount = 3) const;

private:
    juce::Array<juce::var> documents;
    std::vector<FactoryPresetEntry> entries;
};
