package p8;

public class Generic<T> {
    public class Inner {}
}
