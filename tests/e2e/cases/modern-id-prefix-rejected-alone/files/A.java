int x;

}
