// A stand-in for the game's Starfield.exe in the game folders HolvaneCheck is run in: a program
// that does nothing, with a version resource (starfield.rc) as the game's, which HolvaneCheck reads
// with GetFileVersionInfoW. No C runtime, nothing imported: only its resource matters.
extern "C" int StandInEntry() {
    return 0;
}
