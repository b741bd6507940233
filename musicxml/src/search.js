// A binary search over items in order: the index of the last of `count`
// items at or before a place, `atOrBefore(i)` saying whether item i is;
// 0 when none is (the caller tells that case apart first, if it matters).

export function lastAtOrBefore(count, atOrBefore) {
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (atOrBefore(middle)) low = middle;
    else high = middle - 1;
  }
  return low;
}
