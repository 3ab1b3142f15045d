package p7;

import java.util.HashMap;

// Member types inherited from the JDK: Entry is java.util.Map.Entry here.
public class MyMap extends HashMap<String, String> {
    Entry<String, String> first;        // Map.Entry: no link
    p7.Entry own;                       // p7.Entry, qualified

    static class Other {
        Entry plain;                    // p7.Entry: Other is no map
    }
}
