@Override
@interface B { @a.b.C(x = 1) int n = 7; }
