package p7;

// Case constants are no type uses, even where a type of that name exists.
public enum Colors {
    RED {
        int shade() { return 1; }
    },
    GREEN;

    int shade() { return 0; }

    static int of(Colors c) {
        switch (c) {
            case RED: return 1;
            default: return 0;
        }
    }

    RED type;                       // p7.RED: a type context
}
