// What the checker knows of each parameter entry beyond what the reader needs: unit, sensible range, overflow
// limit, example.
#ifndef PEMLO_CHECK_ENTRY_NOTES_H
#define PEMLO_CHECK_ENTRY_NOTES_H

namespace check {

struct EntryNotes {
    const char* unit;    // of the value, or of a table's values (a table's ages are axis ages in clock units)
    double sensibleLow;  // the range a modeller normally writes; outside it the checker may say why
    double sensibleHigh;
    double largest;       // magnitude beyond which the plug-in's arithmetic overflows or means nothing
    const char* example;  // the items after the label in a starting file, lines apart by '\n'
};

// Entry 1 to 17's notes, in file order; throws std::out_of_range for any other number.
const EntryNotes& entryNotes(int number);

}  // namespace check

#endif
