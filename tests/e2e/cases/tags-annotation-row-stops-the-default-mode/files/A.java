@interface B { int n = 7; }
