import { bootstrap } from '../host/bootstrap';
import { PlaceholderApp } from './PlaceholderApp';

void bootstrap((host, chrome) => <PlaceholderApp host={host} chrome={chrome} />);
