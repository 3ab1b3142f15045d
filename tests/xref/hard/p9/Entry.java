package p9;

class Entry<K, V> {}
