// A component drawn again only when one of its props is another value: rows
// whose row object, place and state stay the same are skipped when the chart
// draws again (while it scrolls, or after an edit that changed other rows).
import { Component, type ComponentChildren } from 'preact';

export function pure<P extends object>(draw: (props: P) => ComponentChildren) {
  return class Pure extends Component<P> {
    override shouldComponentUpdate(next: P): boolean {
      const now = this.props as Record<string, unknown>;
      const then = next as Record<string, unknown>;
      for (const key in then) if (then[key] !== now[key]) return true;
      for (const key in now) if (!(key in then)) return true;
      return false;
    }
    override render(props: P): ComponentChildren {
      return draw(props);
    }
  };
}
