package p4;

import static p4.Holder.CONST;
import static p4.Holder.Entry;
import static p4.Holder.*;

// A single static import of a member type shadows like a single-type import.
public class StaticImports {
    Entry e;                    // Holder.Entry, not p4.Entry
    int c = CONST;              // a field: no link
    int size = Entry.size();    // Holder.Entry
    int call = Entry();         // a method
    Visitor v;                  // Holder.Visitor, static on demand
}
