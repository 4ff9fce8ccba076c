// Linked, in sanitizer builds only, into the programs that load the built VST3 and LV2 modules (the host
// and validation tests, the render tool). The modules are unloaded before such a process ends, so what
// they keep for the life of the process (FFTW's plans, JUCE's singletons) is reported as leaked from an
// unknown module that no suppression can name. Leak checking stays on for the unit tests and the fuzzers,
// which link the same code statically.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}
