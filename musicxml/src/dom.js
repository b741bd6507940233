// Small helpers over a standard DOM: element children by name, the text of
// a child, numbers from text. They use only what every DOM has.

export function childElements(element, name) {
  const found = [];
  for (let node = element.firstChild; node; node = node.nextSibling)
    if (node.nodeType === 1 && (!name || node.nodeName === name)) found.push(node);
  return found;
}

export function firstChildElement(element, name) {
  for (let node = element.firstChild; node; node = node.nextSibling)
    if (node.nodeType === 1 && node.nodeName === name) return node;
  return null;
}

// Most such children hold one text node; reading it directly spares the DOM
// package building textContent.
export function childText(element, name) {
  const child = firstChildElement(element, name);
  if (!child) return null;
  const only = child.firstChild;
  if (only && only === child.lastChild && only.nodeType === 3) return only.nodeValue.trim();
  return child.textContent.trim();
}

/** A whole number written in `text`, or null when it is none. */
export function wholeNumber(text) {
  if (text === null || !/^[+]?\d{1,15}$/.test(text.trim())) return null;
  return Number(text.trim());
}

/** Removes `node` together with the indentation before it. */
export function removeWithIndent(node) {
  const before = node.previousSibling;
  if (before && before.nodeType === 3 && !before.nodeValue.trim()) before.parentNode.removeChild(before);
  node.parentNode.removeChild(node);
}
