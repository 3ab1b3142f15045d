package p9;

// A member type inherited by a class of another file, named through it.
public class Reaches {
    Deep.Sub.Inner through;                 // Deep.Base.Inner
    Deep.Impl.Circle circle;                // Deep.Shapes.Circle
    Circle own;                             // p9.Circle
}
