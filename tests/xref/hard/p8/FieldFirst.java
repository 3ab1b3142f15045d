package p8;

// After a type, the next name is a field when the type has one of that name.
public class FieldFirst {
    static class Box {
        static Object Item = null;
        static class Item {
            static int n;
        }
        static class Other {
            static int n;
        }
    }

    int a = Box.Item.hashCode();        // the field Item
    int b = Box.Other.n;                // the member type Other
    Box.Item typed;                     // a type context: the member type
}
