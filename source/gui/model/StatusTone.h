#pragma once

/** How a reading stands, for the panels that colour lights, bars and verdicts by it. The panel maps
    each tone to the theme's colour of the same name; the order matches the finding levels 0 ... 2 of
    the problem detector, so a level can be used as a tone directly. */
enum class StatusTone
{
    good,
    amber,
    warm
};
