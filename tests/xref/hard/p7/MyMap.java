package p7;

import java.util.HashMap;

// Member types inherited from the JDK: Entry is java.util.Map.Entry here.
public class MyMap extends HashMap<String, String> {
    Entry<String, String> first;        // Map.Entry: no link
    p7.Entry own;                       // p7.Entry, qualified

    static class Nested {
        Entry<?, ?> inherited;          // Map.Entry still: a member of the map's body
    }
}

class NoMap {
    Entry plain;                        // p7.Entry
}
