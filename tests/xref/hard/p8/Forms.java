package p8;

import java.io.IOException;
import java.io.Serializable;
import java.util.ArrayList;
import java.util.List;
import java.util.function.BiFunction;
import p1.Graph;

// Types in every position a name can take.
@Marker
public class Forms<T extends Comparable<T>> implements Serializable {
    @Marker(Hidden.class) int annotated;
    @p8.Marker int qualifiedAnnotation;
    List<? extends Scopes> wild = new ArrayList<>();
    List<Scopes>[] arrays;
    Generic<String>.Inner qualifiedGeneric;

    static <X> X id(X x) { return x; }

    Scopes explicit = Forms.<Scopes>id(null);

    void throwing() throws Failure, IOException {
        try {
            throw new Failure();
        } catch (Failure | IllegalStateException e) {
            Object o = (Serializable & Runnable) null;
            List<Scopes> l = (List<Scopes>) (Object) wild;
            boolean b = o instanceof Scopes;
        }
    }

    void lambdas() {
        BiFunction<Scopes, Scopes, Scopes> f = (Scopes a, Scopes b) -> a;
        Runnable r = () -> {
            Scopes inner = null;
        };
    }

    void comparisons() {
        int Scopes = 1, Hidden = 2;
        boolean x = take(Scopes < 2, 3 > Hidden);  // variables compared
        int y = Scopes >> 1, z = Hidden >>> 2;
        String s = "Scopes" + Scopes;              // a string: no link
    }

    static boolean take(boolean a, boolean b) { return a; }

    int Hidden() { return 0; }
    int call = Hidden();                           // a method

    void shadow() {
        Scopes Scopes = new Scopes();              // the type, then the variable
        Scopes.hashCode();                         // the variable
    }

    Object graph = new Graph() {
        Node kept;                                 // p8.Node: Graph.Node is p1's alone
    };

    class Inner {
        Forms<T> outer = Forms.this;               // qualified this
    }

    void inner(Generic<String> g) {
        Generic<String>.Inner i = g.new Inner();   // Inner after new is g's member
    }

    enum Kind { ONE, TWO }

    int switched(Kind k) {
        return switch (k) {
            case ONE -> 1;
            case TWO -> 2;
        };
    }

    record Pair(Scopes left, Hidden right) {
        Pair {
            Scopes check = left;
        }
    }

    void locals() {
        record LocalRecord(int v) {}
        enum LocalEnum { A }
        interface LocalInterface {}
        LocalRecord r = new LocalRecord(1);
        LocalEnum e = LocalEnum.A;
        LocalInterface i = null;
    }
}
