package p6;

// Unicode escapes in names: \u0055ni is Uni.
public class \u0055ni {
    Uni self;
    \u0055ni again;
    U\u006Ei third;
}
